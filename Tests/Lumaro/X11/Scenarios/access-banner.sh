#!/usr/bin/env bash
# A watched folder that cannot be read: once the board opens (which checks access), the banner
# strip lies above the list, and it leaves once the folder can be read again. Lumaro runs as an
# unprivileged user here, since root reads any folder.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start
lumaro_home
lumaro_write_state
lumaro_start_as 65534
x11_focus_terminal

# A pixel inside where the banner lies: below the header at the left of the open sheet.
banner_pixel() {
    local x y w h
    read -r x y w h < <(x11_board_geometry)
    x11_pixel $((x + 62 + 8)) $((y + 44 + 70 + 22))
}
open_board() {
    xdotool key ctrl+alt+space
    wait_until 5 x11_board_open || fail "the hot key did not open the board"
}
# The strip's tone is a faint amber over the board: red well above blue.
amber() { IFS=, read -r r g b <<<"$(banner_pixel)" && [ $((r - b)) -gt 15 ]; }
close_board() {
    xdotool key Escape
    wait_until 5 eval '! x11_board_open' || fail "Escape did not close the board"
}

step "every folder readable: no banner"
open_board
sleep 0.3
plain=$(banner_pixel)
! amber || fail "a banner shows while every folder can be read"
x11_shot readable
close_board

step "Downloads unreadable: the next opening shows the banner"
chmod 000 "$LUMARO_HOME_DIR/Downloads"
open_board
wait_until 5 amber || fail "no banner for the unreadable Downloads"
x11_shot banner
close_board

step "Downloads readable again: the banner leaves"
chmod 755 "$LUMARO_HOME_DIR/Downloads"
open_board
wait_until 5 eval '[ "$(banner_pixel)" = "$plain" ]' || fail "the banner stayed after access came back"
close_board
lumaro_stop
echo "passed"
