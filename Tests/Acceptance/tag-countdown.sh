#!/usr/bin/env bash
# A PDF copied into Downloads, with no route for it yet: a tag comes up in the corner naming it and
# asking for a folder once. Left alone, it stays for its countdown (the settings' shortest, 4 s),
# then leaves, and the file waits on the board, whose tab counts it.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start --tray --compositor
lumaro_home
lumaro_write_state
lumaro_set_settings '{"tagSeconds": 4}'
lumaro_start
x11_focus_terminal
# The pointer rests away from the corner: over a tag it would hold the countdown.
xdotool mousemove --sync 20 450

step "a PDF copied into Downloads gets a tag"
printf '%%PDF-1.4\n%% bank statement\n' >"$X11_TMP/statement.pdf"
cp "$X11_TMP/statement.pdf" "$LUMARO_HOME_DIR/Downloads/"
wait_until 15 x11_has_window "Lumaro Tags" || fail "no tag came up"
shown_at=$(date +%s%N)
lumaro_log_has "arrive statement.pdf kind=document host=- → no route" || fail "the PDF did not arrive without a route"
tags=$(x11_window "Lumaro Tags")
panel=$(x11_settled_geometry "$tags")
x11_shot tag
x11_terminal_has_focus || fail "the tag took the keyboard"

step "it leaves after its countdown"
x11_tag_shown() { x11_has_window "Lumaro Tags"; }
wait_until 15 eval '! x11_tag_shown' || fail "the tag did not leave"
elapsed=$((($(date +%s%N) - shown_at) / 1000000))
echo "the tag stayed about $elapsed ms"
[ "$elapsed" -ge 3500 ] || fail "the tag left after $elapsed ms, before its 4 s were up"
[ -f "$LUMARO_HOME_DIR/Downloads/statement.pdf" ] || fail "the PDF left Downloads"
[ "$(lumaro_log_count "arrive statement.pdf")" = 1 ] || fail "the PDF arrived more than once"
! lumaro_log_has "move statement.pdf" || fail "the PDF was moved"

step "the board's tab counts one waiting file"
board=$(x11_window "Lumaro Board")
[ -n "$board" ] || fail "no board tab for the waiting file"
read -r x y _ _ <<<"$(x11_settled_geometry "$board")"
x11_shot tab
# The closed tab, 300 by 44, sits 44 + 18 in from the window's left and 44 down; its count ends
# left of the chevron, about two thirds along.
count=$(x11_read_text $((x + 62 + 160)) $((y + 44 + 10)) 110 24)
[[ "$count" == *"1 WAITING"* ]] || fail "the tab's count reads \"$count\", not 1 WAITING"
status=$(x11_tray_status) || fail "the tray icon shows no status"
[[ "$status" == *WATCHING*1*WAITING* ]] || fail "the tray's status reads \"$status\", not Watching · 1 Waiting"

step "what the tag said"
# Read from its picture once it has gone: reading is slow, and the tag would not wait.
read -r _ _ _ panel_height <<<"$panel"
lines=$(x11_read_tag "$X11_SHOTS/tag.png" "$panel" $((panel_height - 28)))
echo "$lines"
[[ "$(sed -n 1p <<<"$lines")" == *STATEMENT* ]] || fail "the tag does not name the file"
[[ "$(sed -n 2p <<<"$lines")" == *"NO ROUTE YET"*CHOOSE* ]] || fail "the tag does not ask for a folder"
[[ "$(sed -n 3p <<<"$lines")" == *CHOOSE* ]] || fail "the tag's button does not read CHOOSE"

lumaro_stop
echo "passed"
