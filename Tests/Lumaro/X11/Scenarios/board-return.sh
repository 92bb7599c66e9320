#!/usr/bin/env bash
# Three files wait with a suggestion; on the open board Down focuses one, and Return moves that one
# alone: Move All's Return hint leaves it once a file has the focus.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start --tray
lumaro_home
documents="$LUMARO_HOME_DIR/Documents"
lumaro_write_state '{"matcher": {"ext": {"_0": "pdf"}}, "target": {"folder": {"_0": "'"$documents"'"}}}'
lumaro_start
wait_until 15 lumaro_log_has "started home=" || fail "watching did not start"

step "three files arrive and wait"
for name in alpha beta gamma; do
    printf 'report %s\n' "$name" >"$LUMARO_HOME_DIR/Downloads/$name.pdf"
done
arrived() { [ "$(lumaro_log_count "arrive ")" -ge 3 ]; }
wait_until 30 arrived || fail "the three files did not arrive"
in_documents() { find "$documents" -maxdepth 1 -name '*.pdf' | wc -l; }

step "the board opens; Down focuses a file"
x11_focus_terminal
xdotool key ctrl+alt+space
wait_until 10 x11_board_open || fail "Ctrl+Alt+Space did not open the board"
board=$(x11_window "Lumaro Board")
wait_until 5 eval '[ "$(x11_focused)" = "$board" ]' || fail "the open board does not have the keyboard"
x11_shot open
xdotool key Down
# The focus ring is drawn around the row; nothing is moved by Down.
sleep 0.3
[ "$(in_documents)" = 0 ] || fail "Down moved a file"
x11_shot focused

step "Return moves the focused file and no other"
xdotool key Return
wait_until 10 eval '[ "$(in_documents)" -ge 1 ]' || fail "Return moved nothing"
# Whatever else Return might have started would have shown by now.
wait_until 3 eval '[ "$(in_documents)" -gt 1 ]' && fail "Return moved $(in_documents) files: $(ls "$documents")"
left=$(find "$LUMARO_HOME_DIR/Downloads" -maxdepth 1 -name '*.pdf' | wc -l)
[ "$left" = 2 ] || fail "$left files are left in Downloads, not 2"
x11_shot moved-one

lumaro_stop
echo "passed"
