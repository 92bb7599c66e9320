#!/usr/bin/env bash
# The folder and file choosers Lumaro opens: a waiting file's Choose ("Move Here"), a route's Change
# Gate ("Choose"), and the settings window's Export and Import of routes. Each has its title and its
# accept button, keeps the rest of Lumaro from taking clicks while it shows, lies wholly on the
# screen, and its answer reaches the program after the dialog has closed.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start --tray
lumaro_home
finance="$LUMARO_HOME_DIR/Documents/Finance"
notes="$LUMARO_HOME_DIR/Documents/Notes"
mkdir -p "$finance" "$notes"
lumaro_write_state '{"matcher": {"ext": {"_0": "pdf"}}, "target": {"folder": {"_0": "'"$finance"'"}}, "mode": "ask", "uses": 2}'
# The tag stays while the script works with the chooser it opens.
lumaro_set_settings '{"tagSeconds": 120}'
lumaro_start
x11_focus_terminal

screen_w=$(xwininfo -root | awk '/^ *Width:/ {print $NF}')
screen_h=$(xwininfo -root | awk '/^ *Height:/ {print $NF}')

# The visible windows whose title contains $1.
choosers() { xdotool search --onlyvisible --name "$1" 2>/dev/null; }
chooser() { choosers "$1" | head -n 1; }
chooser_shows() { [ -n "$(chooser "$1")" ]; }
# choose TITLE-PART ACCEPT-LABEL SHOT PATH: one modal dialog with that title, wholly on the screen;
# PATH typed into its name field, its accept button reads ACCEPT-LABEL (a picture of it then), and
# Return accepts. A Return the path's completion list takes only closes that list: then another one
# accepts.
choose() {
    local title="$1" accept="$2" shot="$3" path="$4" id x y w h try
    wait_until 10 chooser_shows "$title" || fail "no chooser titled \"$title\""
    id=$(chooser "$title")
    read -r x y w h < <(x11_settled_geometry "$id")
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ] ||
        fail "the chooser \"$title\" is not wholly on the screen: $x $y $w $h"
    xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL || fail "the chooser \"$title\" is not modal"
    xdotool windowactivate --sync "$id" >/dev/null 2>&1
    xdotool key --window "$id" ctrl+a
    xdotool type --delay 20 "$path"
    # The accept button is the upper of the two in the bottom-right corner; read alone, past its
    # icon, since its default-button frame spoils a reading of the whole dialog. A capital I is read
    # as an l or a bar as often as not.
    accept_shows() {
        x11_read_lines "$((x + w - 84)) $((y + h - 63)) 78 22" | cut -d' ' -f5- | tr 'l|' I |
            grep -qF -- "$(tr 'l|' I <<<"$accept")"
    }
    one_chooser() { [ "$(choosers "$title" | wc -l)" = 1 ]; }
    closed() { ! x11_viewable "$id"; }
    if ! wait_until 10 accept_shows; then
        one_chooser || fail "another chooser \"$title\" opened over the first"
        fail "the chooser \"$title\" at $x $y $w $h has no \"$accept\" button"
    fi
    x11_shot "$shot"
    # By now every click made before the typing has been handled.
    one_chooser || fail "another chooser \"$title\" opened over the first"
    for try in 1 2 3; do
        xdotool key Return
        wait_until 2 closed && return 0
    done
    fail "the chooser \"$title\" did not take \"$path\""
}

step "a file without a route: its tag's Choose asks where to move it"
printf 'draft\n' >"$LUMARO_HOME_DIR/Downloads/report.odt"
wait_until 15 x11_has_window "Lumaro Tags" || fail "no tag showed"
tags=$(x11_window "Lumaro Tags")
panel=$(x11_settled_geometry "$tags")
read -r _ _ _ panel_height <<<"$panel"
# shellcheck disable=SC2086
read -r bx by <<<"$(x11_tag_button $panel $((panel_height - 28)))"
x11_click "$bx" "$by"
wait_until 10 chooser_shows "report.odt" || fail "the tag's Choose opened no chooser"

step "while it shows, the tag's button opens no second chooser, and the folder typed into it gets the file"
x11_click "$bx" "$by"
choose "report.odt" "Move Here" move-here "$notes"
wait_until 10 test -f "$notes/report.odt" || fail "report.odt was not moved into the chosen folder"
[ "$(choosers "report.odt" | wc -l)" = 0 ] || fail "a second chooser opened behind the first"

step "a route's Change Gate asks for the new folder"
xdotool key ctrl+alt+space
wait_until 5 x11_board_open || fail "the hot key did not open the board"
x11_click_text "Routes" "$(x11_board_geometry)" 10 || fail "the board has no Routes tab"
wait_until 10 x11_find_text ".pdf files" "$(x11_board_geometry)" || fail "the routes list shows no .pdf route"
read -r rx ry _ <<<"$(x11_find_text ".pdf files" "$(x11_board_geometry)")"
X11_SHOWN_BEFORE=$(x11_lumaro_windows)
x11_click "$rx" "$ry" 3
wait_until 5 x11_lumaro_window_added || fail "the route's menu did not open"
xdotool key --delay 50 Down Return # its first entry: Change Gate…
choose "new gate" "Choose" change-gate "$notes"
pdf_gate_is_notes() { lumaro_state routes.0.target | grep -qF "\"$notes\""; }
wait_until 10 pdf_gate_is_notes || fail "the .pdf route's gate did not become Documents/Notes"
x11_shot gate-changed
xdotool key Escape

step "the settings window's Export Routes saves where the person says"
x11_tray_pick_from_bottom 4 # Settings…
wait_until 10 x11_has_window "Lumaro Settings" || fail "the settings window did not open"
settings=$(x11_window "Lumaro Settings")
read -r sx sy sw sh < <(x11_geometry "$settings")
# The routes' backup is near the window's end: scrolled to with the wheel. Its two buttons are the
# row under its heading.
backup_shows() {
    heading=$(x11_find_text "Back Up Routes" "$sx $sy $sw $sh") && return 0
    xdotool mousemove --sync $((sx + sw / 2)) $((sy + sh / 2)) click --repeat 5 5
    return 1
}
wait_until 20 backup_shows || fail "the settings window shows no Back Up Routes section"
read -r _ hy <<<"$heading"
buttons="$sx $((hy + 12)) $sw 44"
x11_click_text "Export" "$buttons" 10 || fail "no Export Routes button"
choose "Export Routes" "Save" export "$LUMARO_HOME_DIR/Documents/routes.json"
wait_until 10 test -s "$LUMARO_HOME_DIR/Documents/routes.json" || fail "the routes were not exported"

step "Import Routes reads the file the person picks"
x11_click_text "Import" "$buttons" 10 || fail "no Import Routes button"
choose "Import Routes" "Import" import "$LUMARO_HOME_DIR/Documents/routes.json"
x11_shot imported

lumaro_stop
echo "passed"
