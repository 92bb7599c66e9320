#!/usr/bin/env bash
# Starting Lumaro while it runs: the second copy ends at once and the running one opens its board,
# asked over the session bus.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start --tray
x11_session_bus
lumaro_home
lumaro_write_state
lumaro_start
x11_focus_terminal
! x11_has_window "Lumaro Board" || fail "the board showed although nothing waits"

step "a second start ends at once"
started=$(date +%s%N)
LUMARO_HOME="$LUMARO_HOME_DIR" LUMARO_LOG="$LUMARO_LOG_FILE" QT_QPA_PLATFORM=xcb \
    timeout 10 "$LUMARO_PROGRAM" >>"$LUMARO_OUT_FILE" 2>&1
status=$?
elapsed=$((($(date +%s%N) - started) / 1000000))
[ "$status" = 0 ] || fail "the second start ended with status $status"
echo "the second start took $elapsed ms"
[ "$elapsed" -lt 5000 ] || fail "the second start took $elapsed ms"

step "the running copy opens its board, with the keyboard"
wait_until 5 x11_board_open || fail "the running copy did not open its board"
board=$(x11_window "Lumaro Board")
wait_until 5 eval '[ "$(x11_focused)" = "$board" ]' || fail "the board opened without the keyboard"
kill -0 "$LUMARO_PID" || fail "the running copy ended"
[ "$(grep -c 'started home=' "$LUMARO_LOG_FILE")" = 1 ] || fail "the second start started watching too"
x11_shot opened
lumaro_stop
echo "passed"
