#!/usr/bin/env bash
# Paused until a time a little ahead (saved so, as "For 1 Hour" saves it, only sooner), Lumaro says
# PAUSED on the board's tab and in the tray. When that time comes, both go back to watching on their
# own, with nothing else happening: no file, no click, no pointer over them. The PDF that arrived
# meanwhile still waits: its automatic route does not move it afterwards.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"
x11_require tesseract python3

x11_start --compositor --tray
lumaro_home
finance="$LUMARO_HOME_DIR/Documents/Finance"
mkdir -p "$finance"
lumaro_write_state '{"matcher": {"ext": {"_0": "pdf"}}, "target": {"folder": {"_0": "'"$finance"'"}}, "mode": "auto", "uses": 6}'
# Long enough for the start, a file's arrival and the readings below on a busy machine: stretched with
# the other waits (45 s ran out before the readings were done on a machine loaded three times over).
pause_end=$(($(date +%s) + 40 + 10 * X11_PATIENCE))
lumaro_set_settings '{"pausedUntil": "'"$(date -u -d "@$pause_end" +%Y-%m-%dT%H:%M:%SZ)"'"}'
lumaro_start
x11_focus_terminal
xdotool mousemove --sync 20 450
wait_until 10 x11_tray_icon || fail "the tray icon did not show"

step "a PDF arriving while paused waits on the board, unmoved and without a tag"
printf '%%PDF-1.4\n%% invoice\n' >"$X11_TMP/invoice.pdf"
mv "$X11_TMP/invoice.pdf" "$LUMARO_HOME_DIR/Downloads/"
wait_until 20 lumaro_log_has "paused invoice.pdf" || fail "the PDF was not held back by the pause"
wait_until 5 x11_has_window "Lumaro Board" || fail "no board tab for the waiting file"
board=$(x11_window "Lumaro Board")
read -r x y _ _ <<<"$(x11_settled_geometry "$board")"
# The closed tab, 300 by 44, sits 44 + 18 in from the window's left and 44 down; its count ends left
# of the chevron, about two thirds along.
tab_count() { x11_read_text $((x + 62 + 160)) $((y + 44 + 10)) 110 24; }
count=$(tab_count)
[[ "$count" == *PAUSED* ]] || fail "the tab reads \"$count\", not PAUSED"
status=$(x11_tray_status) || fail "the tray icon shows no status"
[[ "$status" == *PAUSED* ]] || fail "the tray's status reads \"$status\", not Paused Until …"
x11_shot paused
xdotool mousemove --sync 20 450
(($(date +%s) < pause_end)) || fail "the machine was too slow: the pause ended before it was seen"

step "when the pause ends, the tab goes back to counting the waiting file by itself"
watching() { [[ "$(tab_count)" == *"1 WAITING"* ]]; }
wait_until $((pause_end - $(date +%s) + 20)) watching || fail "the tab still reads \"$(tab_count)\" after the pause ended"
seen=$(date +%s)
x11_shot watching
((seen >= pause_end)) || fail "the tab stopped saying PAUSED $((pause_end - seen)) s before the pause ended"
echo "the tab followed $((seen - pause_end)) s after the pause ended"
! lumaro_log_has "move invoice.pdf" || fail "the PDF was moved"
lumaro_log_has "pause ended" || fail "the model did not say the pause ended"

step "and the tray says Watching"
status=$(x11_tray_status) || fail "the tray icon shows no status"
[[ "$status" == *WATCHING*1*WAITING* ]] || fail "the tray's status reads \"$status\", not Watching · 1 Waiting"
[ -f "$LUMARO_HOME_DIR/Downloads/invoice.pdf" ] || fail "the PDF left Downloads"
[ ! -e "$finance/invoice.pdf" ] || fail "the automatic route moved the PDF after the pause"

lumaro_stop
echo "passed"
