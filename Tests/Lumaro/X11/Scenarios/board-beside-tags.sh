#!/usr/bin/env bash
# On a small screen (1280×800) the open board and the tags both fit: while the board is open the tags
# sit clear of it, so its Move All can be clicked and moves the waiting files.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start
lumaro_home
notes="$LUMARO_HOME_DIR/Documents/Notes"
mkdir -p "$notes"
lumaro_write_state '{"matcher": {"ext": {"_0": "txt"}}, "target": {"folder": {"_0": "'"$notes"'"}}, "mode": "ask", "uses": 2}'
lumaro_set_settings '{"tagSeconds": 60}'
lumaro_start
x11_focus_terminal

step "two files get their tags"
printf 'one\n' >"$LUMARO_HOME_DIR/Downloads/one.txt"
printf 'two\n' >"$LUMARO_HOME_DIR/Downloads/two.txt"
wait_until 15 lumaro_log_has "arrive two.txt" || fail "the files did not arrive"
wait_until 15 x11_has_window "Lumaro Tags" || fail "no tags showed"

step "the board opens; the tags move clear of it"
xdotool key ctrl+alt+space
wait_until 10 x11_board_open || fail "Ctrl+Alt+Space did not open the board"
board=$(x11_settled_geometry "$(x11_window "Lumaro Board")")
read -r left right bottom < <(x11_board_sheet "$board")
read -r bx by bw bh <<<"$board"
# The sheet's top: the window's top less the shadow's 44.
top=$((by + 44))
clear_of_board() {
    local x y w h
    read -r x y w h < <(x11_geometry "$(x11_window "Lumaro Tags")") || return 1
    # Apart when one lies wholly beside, above or below the other.
    [ $((x + w)) -le "$left" ] || [ "$x" -ge "$right" ] || [ $((y + h)) -le "$top" ] || [ "$y" -ge "$bottom" ]
}
wait_until 10 clear_of_board ||
    fail "the tags cover the board: tags $(x11_geometry "$(x11_window "Lumaro Tags")"), sheet $left..$right × $top..$bottom"
x11_shot board-and-tags

step "Move All, at the board's bottom right, moves both files"
# Read where it is; failing that, where the footer puts it: right-aligned, 28 above the sheet's
# bottom, its words about 90 in from the sheet's right edge.
x11_click_text "Move All" "$left $((bottom - 70)) $((right - left)) 70" 5 ||
    x11_click $((right - 90)) $((bottom - 28))
wait_until 15 test -f "$notes/one.txt" || fail "one.txt was not moved"
wait_until 15 test -f "$notes/two.txt" || fail "two.txt was not moved"
x11_shot moved

lumaro_stop
