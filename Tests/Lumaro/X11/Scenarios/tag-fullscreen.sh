#!/usr/bin/env bash
# A terminal in full screen with the keyboard: a new file's tag and the board's tab still show over
# it, and stay over it when the terminal is clicked and raised again.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start
lumaro_home
lumaro_write_state
lumaro_set_settings '{"tagSeconds": 60}'
# Dark cards on the terminal's white: a pixel tells which of the two is on top.
export LUMARO_COLOR_SCHEME=dark
lumaro_start

step "a terminal goes full screen and takes the keyboard"
xterm -fullscreen -title full -e sh -c 'while :; do sleep 60; done' &
x11_pids+=($!)
wait_until 10 x11_has_window full || fail "the full-screen terminal did not open"
full=$(x11_window full)
xdotool windowactivate --sync "$full" >/dev/null 2>&1 || xdotool windowfocus --sync "$full"
screen_w=$(xwininfo -root | awk '/^ *Width:/ {print $NF}')
screen_h=$(xwininfo -root | awk '/^ *Height:/ {print $NF}')
covers_screen() { [ "$(x11_geometry "$full" | cut -d' ' -f3,4)" = "$screen_w $screen_h" ]; }
wait_until 10 covers_screen || fail "the terminal is not full screen: $(x11_geometry "$full")"
xprop -id "$full" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN || fail "the terminal is not in full-screen state"
has_full_focus() { [ "$(x11_focused)" = "$full" ]; }
wait_until 5 has_full_focus || fail "the full-screen terminal does not have the keyboard"

# A point inside the newest card's left padding: the card's black, or the terminal's white above it.
card_shows() {
    local x y w h
    read -r x y w h < <(x11_geometry "$tags")
    [ "$(x11_pixel $((x + 14 + 4)) $((y + h - 14 - 20)))" = 0,0,0 ]
}

# The middle of the tab's label row, left of the count: the tab's black, or the terminal's white.
tab_shows() {
    local x y w h
    read -r x y w h < <(x11_board_geometry) || return 1
    [ "$(x11_pixel $((x + w / 2 - 60)) $((y + h - 22)))" = 0,0,0 ]
}

step "a new file's tag and the tab show over the full-screen terminal"
printf 'draft\n' >"$LUMARO_HOME_DIR/Downloads/report.odt"
wait_until 15 x11_has_window "Lumaro Tags" || fail "no tag window"
tags=$(x11_window "Lumaro Tags")
x11_settled_geometry "$tags" >/dev/null
wait_until 10 card_shows || fail "the tag is hidden under the full-screen terminal"
wait_until 10 tab_shows || fail "the tab is hidden under the full-screen terminal"
has_full_focus || fail "the tag took the keyboard from the full-screen terminal (focus: $(x11_focused))"
x11_shot tag-over-full-screen

step "a click on the terminal raises it; the tag comes back over it"
x11_click 200 200
wait_until 5 has_full_focus || fail "the click did not reach the terminal"
wait_until 10 card_shows || fail "the tag stayed under the raised full-screen terminal"
wait_until 10 tab_shows || fail "the tab stayed under the raised full-screen terminal"
x11_shot tag-after-raise

lumaro_stop
