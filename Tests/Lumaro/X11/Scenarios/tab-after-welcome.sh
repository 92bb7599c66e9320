#!/usr/bin/env bash
# What every newcomer meets: Start Watching on the welcome card, a click elsewhere closes the board,
# a file arrives, its tag comes and goes: the board's tab is on the bottom edge, tab-sized and drawn.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start --tray
# Light: the tab's white fill stands out from the dark desktop.
export LUMARO_COLOR_SCHEME=light
lumaro_home
lumaro_start
wait_until 10 x11_board_open || fail "the welcome board did not open"

step "Start Watching, then a click elsewhere closes the board"
board=$(x11_window "Lumaro Board")
wait_until 5 eval '[ "$(x11_focused)" = "$board" ]' || fail "the welcome board does not have the keyboard"
xdotool key Return
wait_until 10 lumaro_log_has "started home=$LUMARO_HOME_DIR" || fail "Start Watching did not start watching"
x11_shot watching
# The board stays open until the first look at the folders is done; then a click elsewhere closes it.
elsewhere() {
    xdotool mousemove --sync 300 200 click 1
    sleep 0.3
    ! x11_has_window "Lumaro Board"
}
wait_until 20 elsewhere || fail "a click elsewhere did not close the board"

step "a file arrives; its tag comes and goes"
printf 'notes\n' >"$LUMARO_HOME_DIR/Downloads/notes.txt"
wait_until 20 x11_has_window "Lumaro Tags" || fail "the file's tag did not show"
x11_shot tag
wait_until 40 eval '! x11_has_window "Lumaro Tags"' || fail "the tag did not leave"

step "the tab is there"
wait_until 5 x11_has_window "Lumaro Board" || fail "no tab after the tag left"
read -r x y w h < <(x11_board_geometry)
x11_shot tab
[ "$h" -lt 150 ] || fail "the board's window is ${w}×${h}, not a tab"
[ $((y + h)) -eq 800 ] || fail "the tab does not rest on the bottom edge: ${w}×${h} at $x,$y"
# The middle of the tab's label row, left of the count: the light fill.
pixel=$(x11_pixel $((x + w / 2 - 60)) $((y + h - 22)))
[ "$pixel" = "255,255,255" ] || fail "the tab is not drawn: $pixel in its middle"

lumaro_stop
echo "passed"
