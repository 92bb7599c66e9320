#!/usr/bin/env bash
# Paused for an hour from the tray menu, Lumaro shows no tag and moves nothing for new files: they
# wait on the board. Resumed from the same menu, a new file gets its tag again.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"
x11_require tesseract python3

x11_start --compositor --tray
lumaro_home
finance="$LUMARO_HOME_DIR/Documents/Finance"
notes="$LUMARO_HOME_DIR/Documents/Notes"
mkdir -p "$finance" "$notes"
lumaro_write_state \
    '{"matcher": {"ext": {"_0": "pdf"}}, "target": {"folder": {"_0": "'"$finance"'"}}, "mode": "ask", "uses": 2}' \
    '{"matcher": {"ext": {"_0": "txt"}}, "target": {"folder": {"_0": "'"$notes"'"}}, "mode": "auto", "uses": 6}'
lumaro_start
x11_focus_terminal
wait_until 10 x11_tray_icon || fail "the tray icon did not show"

# The saved pause: "none", or the minutes it has left.
saved_pause() {
    python3 - "$LUMARO_STATE_FILE" <<'PY'
import datetime, json, sys
until = json.load(open(sys.argv[1]))["settings"].get("pausedUntil")
if until is None:
    print("none")
else:
    end = datetime.datetime.strptime(until, "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=datetime.timezone.utc)
    print(round((end - datetime.datetime.now(datetime.timezone.utc)).total_seconds() / 60))
PY
}
paused_for_an_hour() { local left; left=$(saved_pause); [ "$left" != none ] && ((left >= 55 && left <= 60)); }
not_paused() { [ "$(saved_pause)" = none ]; }
no_menu() { [ -z "$(x11_menus)" ]; }

step "the tray menu: Pause, For 1 Hour"
x11_click_tray_icon || fail "the tray icon could not be clicked"
x11_click_menu_item "Pause" || fail "the tray menu shows no Pause"
x11_shot pause-menu
x11_click_menu_item "For 1 Hour" 2 || fail "the Pause menu shows no For 1 Hour"
wait_until 5 no_menu || fail "the menu stayed open"
wait_until 5 paused_for_an_hour || fail "the pause is not saved for an hour (saved: $(saved_pause))"
x11_focus_terminal

step "files arriving while paused get no tag and are not moved: they wait on the board"
printf '%%PDF-1.4\n%% invoice\n' >"$X11_TMP/invoice-march.pdf"
printf 'call the plumber\n' >"$X11_TMP/todo.txt"
mv "$X11_TMP/invoice-march.pdf" "$X11_TMP/todo.txt" "$LUMARO_HOME_DIR/Downloads/"
wait_until 20 lumaro_log_has "paused invoice-march.pdf" || fail "the PDF was not held back by the pause"
wait_until 20 lumaro_log_has "paused todo.txt" || fail "the text file was not held back by the pause"
wait_until 5 x11_has_window "Lumaro Board" || fail "the board does not show the waiting files"
# A tag would show in the same turn as the arrival; give it a moment to appear anyway.
x11_stays_false 1 x11_has_window "Lumaro Tags" || fail "a tag showed while paused"
x11_shot paused
[ -f "$LUMARO_HOME_DIR/Downloads/todo.txt" ] || fail "the text file was moved while paused"
[ -f "$LUMARO_HOME_DIR/Downloads/invoice-march.pdf" ] || fail "the PDF was moved while paused"
x11_read_lines "$(x11_geometry "$(x11_window "Lumaro Board")")" "$X11_SHOTS/paused.png" | grep 'PAUSED' >/dev/null ||
    fail "the board's tab does not say PAUSED"

step "the board, opened with Ctrl+Alt+Space, lists both files"
board_height() { x11_geometry "$(x11_window "Lumaro Board")" | awk '{print $4}'; }
closed_height=$(board_height)
board_open() { (($(board_height) > closed_height + 100)); }
board_closed() { (($(board_height) <= closed_height)); }
xdotool key ctrl+alt+space
wait_until 5 board_open || fail "Ctrl+Alt+Space did not open the board"
x11_shot board
rows=$(x11_read_lines "$(x11_geometry "$(x11_window "Lumaro Board")")" "$X11_SHOTS/board.png")
grep -q 'invoice-march' <<<"$rows" && grep -q 'todo' <<<"$rows" ||
    fail "the board does not list both waiting files; it read: $(tr '\n' '|' <<<"$rows")"
xdotool key ctrl+alt+space
wait_until 5 board_closed || fail "Ctrl+Alt+Space did not close the board"
x11_focus_terminal

step "the tray menu, from a right click: Resume"
# A right click opens the menu the tray host shows: on Xfce the panel draws it from the menu Lumaro
# exports over D-Bus.
x11_click_tray_icon 3 || fail "the tray icon could not be clicked"
x11_click_menu_item "Resume" || fail "the paused tray menu shows no Resume"
wait_until 5 no_menu || fail "the menu stayed open"
wait_until 5 not_paused || fail "the pause is still saved after Resume"
x11_focus_terminal

step "a file arriving after Resume gets its tag again"
printf '%%PDF-1.4\n%% receipt\n' >"$X11_TMP/receipt-april.pdf"
mv "$X11_TMP/receipt-april.pdf" "$LUMARO_HOME_DIR/Downloads/"
wait_until 20 lumaro_log_has "arrive receipt-april.pdf" || fail "the PDF arriving after Resume was not seen"
wait_until 5 x11_has_window "Lumaro Tags" || fail "no tag showed after Resume"
! lumaro_log_has "paused receipt-april.pdf" || fail "the PDF arriving after Resume was held back"
x11_shot resumed
read -r x y w h < <(x11_geometry "$(x11_window "Lumaro Tags")")
x11_read_lines "$x $y $w $h" "$X11_SHOTS/resumed.png" | grep 'receipt-april' >/dev/null || fail "the tag does not name the new PDF"
x11_terminal_has_focus || fail "the terminal lost the keyboard"

lumaro_stop
echo "passed"
