#!/usr/bin/env bash
# The closed tab dragged by hand to the left edge of the screen rests there, standing on that edge;
# the new place is saved, and the next start puts the tab on the left edge again.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start
lumaro_home
lumaro_write_state
lumaro_start
x11_focus_terminal

step "a file waits: the tab shows on the bottom edge"
printf 'draft\n' >"$LUMARO_HOME_DIR/Downloads/draft.txt"
wait_until 15 x11_board_closed || fail "no tab showed for the waiting file"
read -r x y w h < <(x11_board_geometry)
[ $((y + h)) = 800 ] || fail "the tab does not stand on the bottom edge ($x $y $w $h)"
x11_shot bottom

step "the tab dragged to the left edge"
# The tab lies below the window's 44-pixel transparent top margin.
x11_drag $((x + w / 2)) $((y + 44 + 22)) 30 300 16
wait_until 5 eval 'read -r x y w h < <(x11_board_geometry); [ "$x" = 0 ] && [ "$h" -gt "$w" ]' ||
    fail "the tab did not come to rest on the left edge ($(x11_board_geometry))"
read -r x y w h < <(x11_board_geometry)
x11_shot left
x11_board_closed || fail "the drag opened the board"
x11_terminal_has_focus || fail "the drag took the keyboard from the terminal"

step "quit: the saved place is the left edge"
lumaro_stop
{ read -r edge; read -r offset; } < <(lumaro_state settings.boardPosition.edge settings.boardPosition.offset)
[ "$edge" = left ] || fail "the saved edge is $edge"
# Measured upward along the edge, from the board's centre: let go 300 pixels from the top of 800.
awk -v o="$offset" 'BEGIN { exit !(o > 0.5 && o < 0.7) }' ||
    fail "the saved offset $offset does not match a board let go 300 pixels from the top"

step "after a restart the tab is on the left edge again"
lumaro_start
printf 'second draft\n' >"$LUMARO_HOME_DIR/Downloads/draft-2.txt"
wait_until 15 x11_board_closed || fail "no tab showed after the restart"
wait_until 5 eval 'read -r x2 y2 w2 h2 < <(x11_board_geometry); [ "$x2" = 0 ] && [ "$y2" = "$y" ]' ||
    fail "after the restart the tab is at $(x11_board_geometry), before it was at $x $y $w $h"
x11_shot restarted
lumaro_stop
echo "passed"
