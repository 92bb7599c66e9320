#!/usr/bin/env bash
# Files wait in Downloads: the hot key opens the board with the keyboard while the terminal had it,
# and closes it again; Down and Space preview a file, Escape closes the preview and then the board;
# a click into the terminal closes the open board, a click on the tab opens it. Each time the board
# lets go, the terminal has the keyboard back.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start --tray
lumaro_home
lumaro_write_state
lumaro_start
x11_focus_terminal

step "three files land in Downloads: the closed tab shows, the terminal keeps the keyboard"
for name in notes-a.txt notes-b.txt notes-c.txt; do
    printf 'Shopping list for %s\n' "$name" >"$LUMARO_HOME_DIR/Downloads/$name"
done
wait_until 15 x11_board_closed || fail "no tab showed for the waiting files"
board=$(x11_window "Lumaro Board")
board_has_focus() { [ "$(x11_focused)" = "$board" ]; }
# The preview window is titled with the file's name.
preview_shown() { xdotool search --onlyvisible --name '^notes-[abc]\.txt$' >/dev/null 2>&1; }
x11_terminal_has_focus || fail "the tab took the keyboard"
x11_shot tab

step "Ctrl+Alt+Space opens the board, which takes the keyboard"
xdotool key ctrl+alt+space
wait_until 5 x11_board_open || fail "the hot key did not open the board"
wait_until 5 board_has_focus || fail "the open board does not have the keyboard"
x11_shot open

step "Ctrl+Alt+Space again closes it and the terminal has the keyboard back"
xdotool key ctrl+alt+space
wait_until 5 x11_board_closed || fail "the hot key did not close the board"
wait_until 5 x11_terminal_has_focus || fail "the terminal did not get the keyboard back"

step "Down, then Space previews the file under the keyboard"
xdotool key ctrl+alt+space
wait_until 5 board_has_focus || fail "the board did not take the keyboard"
xdotool key Down space
wait_until 5 preview_shown || fail "Space did not show a preview"
x11_board_open || fail "the board closed when the preview showed"
x11_shot preview

step "Escape closes the preview, the board stays open with the keyboard"
xdotool key Escape
wait_until 5 eval "! preview_shown" || fail "Escape did not close the preview"
x11_board_open || fail "the first Escape closed the board too"
wait_until 5 board_has_focus || fail "the board did not get the keyboard back from the preview"

step "Escape again closes the board"
xdotool key Escape
wait_until 5 x11_board_closed || fail "the second Escape did not close the board"
wait_until 5 x11_terminal_has_focus || fail "the terminal did not get the keyboard back"
x11_shot closed

step "a click into the terminal closes the open board"
xdotool key ctrl+alt+space
wait_until 5 x11_board_open || fail "the hot key did not open the board"
wait_until 5 board_has_focus || fail "the board did not take the keyboard"
x11_click 120 140
wait_until 5 x11_board_closed || fail "a click into the terminal left the board open"
wait_until 5 x11_terminal_has_focus || fail "the terminal did not take the keyboard with the click"
for name in notes-a.txt notes-b.txt notes-c.txt; do
    [ -f "$LUMARO_HOME_DIR/Downloads/$name" ] || fail "$name left Downloads"
done

step "a click on the tab opens the board with the keyboard; Escape gives it back to the terminal"
read -r x y w h < <(x11_board_geometry)
x11_click $((x + w / 2)) $((y + 44 + 22))
wait_until 5 x11_board_open || fail "a click on the tab did not open the board"
wait_until 5 board_has_focus || fail "the board opened by a click does not have the keyboard"
xdotool key Escape
wait_until 5 x11_board_closed || fail "Escape did not close the board"
wait_until 5 x11_terminal_has_focus || fail "the terminal did not get the keyboard back"

lumaro_stop
echo "passed"
