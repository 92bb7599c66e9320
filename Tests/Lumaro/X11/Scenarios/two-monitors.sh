#!/usr/bin/env bash
# On a real X server with two monitors side by side, the tags and the board follow the pointer: a new
# file's tag shows in the bottom-right corner of the monitor under the pointer, and Ctrl+Alt+Space
# opens the board on that monitor.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start --two-monitors
lumaro_home
lumaro_write_state
lumaro_set_settings '{"tagSeconds": 60}'
lumaro_start
x11_focus_terminal
xrandr --listmonitors

# Which monitor holds a window wholly: "left", "right" or "both".
monitor_of() {
    local x y w h
    read -r x y w h <<<"$1"
    if [ $((x + w)) -le 1280 ]; then echo left; elif [ "$x" -ge 1280 ]; then echo right; else echo both; fi
}

step "with the pointer on the right monitor, a new file's tag shows in that monitor's corner"
xdotool mousemove --sync 1900 300
printf 'one\n' >"$LUMARO_HOME_DIR/Downloads/first.odt"
wait_until 15 x11_has_window "Lumaro Tags" || fail "no tag showed"
tags=$(x11_window "Lumaro Tags")
geometry=$(x11_settled_geometry "$tags")
read -r x y w h <<<"$geometry"
[ "$(monitor_of "$geometry")" = right ] || fail "the tag is not on the right monitor: $geometry"
[ $((x + w)) = 2560 ] && [ $((y + h)) = 800 ] || fail "the tag is not in the right monitor's corner: $geometry"
x11_shot tag-right

step "Ctrl+Alt+Space opens the board on the right monitor"
xdotool key ctrl+alt+space
wait_until 10 x11_board_open || fail "Ctrl+Alt+Space did not open the board"
board=$(x11_settled_geometry "$(x11_window "Lumaro Board")")
[ "$(monitor_of "$board")" = right ] || fail "the board did not open on the right monitor: $board"
x11_shot board-right
xdotool key Escape
wait_until 10 eval '! x11_board_open' || fail "Escape did not close the board"
x11_focus_terminal

step "with the pointer on the left monitor, the next tag and the board come there"
xdotool mousemove --sync 400 300
printf 'two\n' >"$LUMARO_HOME_DIR/Downloads/second.odt"
# The panel, still showing the first tag, is placed afresh for the second.
on_left() { [ "$(monitor_of "$(x11_geometry "$(x11_window "Lumaro Tags")")")" = left ]; }
wait_until 15 on_left || fail "the tags did not come to the left monitor: $(x11_geometry "$(x11_window "Lumaro Tags")")"
geometry=$(x11_settled_geometry "$(x11_window "Lumaro Tags")")
read -r x y w h <<<"$geometry"
[ $((x + w)) = 1280 ] && [ $((y + h)) = 800 ] || fail "the tag is not in the left monitor's corner: $geometry"
x11_shot tag-left
xdotool key ctrl+alt+space
wait_until 10 x11_board_open || fail "Ctrl+Alt+Space did not open the board the second time"
board=$(x11_settled_geometry "$(x11_window "Lumaro Board")")
[ "$(monitor_of "$board")" = left ] || fail "the board did not open on the left monitor: $board"
x11_shot board-left

lumaro_stop
