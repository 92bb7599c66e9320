#!/usr/bin/env bash
# The first start, as someone meets it: with nothing saved, the board opens on its own with the
# welcome card, the tray says it is not watching yet; its Start Watching button begins watching, the
# board stays open on the empty list of waiting files, the tray says "Watching · All Clear", and the
# answer is saved for the next start.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start --tray --compositor
lumaro_home
lumaro_start
xdotool mousemove --sync 20 450

welcomed() {
    python3 -c 'import json, sys; sys.exit(0 if json.load(open(sys.argv[1]))["welcomed"] else 1)' \
        "$LUMARO_STATE_FILE" 2>/dev/null
}

step "the board opens by itself with the welcome card"
board=$(x11_window "Lumaro Board")
[ -n "$board" ] || fail "no board on the first start"
geometry=$(x11_settled_geometry "$board")
read -r _ top _ _ <<<"$geometry"
read -r left right bottom <<<"$(x11_board_sheet "$geometry")"
sheet_top=$((top + 44))
x11_shot welcome
title=$(x11_read_text $((left + 16)) $((sheet_top + 32)) 300 34)
[[ "$title" == *WELCOME* ]] || fail "the board's title reads \"$title\", not Welcome"
! lumaro_log_has "started home=" || fail "watching began before Start Watching was pressed"
! welcomed || fail "the state says welcomed before Start Watching was pressed"
status=$(x11_tray_status) || fail "the tray icon shows no status"
[[ "$status" == *"NOT WATCHING YET"* ]] || fail "the tray's status reads \"$status\", not Not Watching Yet"

step "Start Watching begins watching"
# The button closes the card's last row: its right end 22 in from the sheet, its bottom 20 above
# the sheet's (the card's margins), 28 high (a 13-pixel line padded 6 on each side). The point
# clicked lies on its Return hint, near its right end.
x11_click $((right - 22 - 30)) $((bottom - 20 - 14))
wait_until 10 lumaro_log_has "started home=$LUMARO_HOME_DIR " || fail "watching did not start"
lumaro_log_has "watching=[\"$LUMARO_HOME_DIR/Downloads\", \"$LUMARO_HOME_DIR/Desktop\"]" ||
    fail "it does not watch Downloads and Desktop"
wait_until 10 welcomed || fail "the welcome is not saved"

step "the board stays open on the empty Departures list, all clear"
x11_has_window "Lumaro Board" || fail "the board closed"
geometry=$(x11_settled_geometry "$board")
read -r _ top _ _ <<<"$geometry"
read -r left right bottom <<<"$(x11_board_sheet "$geometry")"
sheet_top=$((top + 44))
x11_shot watching
title=$(x11_read_text $((left + 16)) $((sheet_top + 32)) 300 34)
[[ "$title" == *DEPARTURES* ]] || fail "the board's title reads \"$title\", not Departures"
# The count stands in the header's right half, left of the clock and the close button.
count=$(x11_read_text $((right - 200)) $((sheet_top + 27)) 85 22)
[[ "$count" == *"ALL CLEAR"* ]] || fail "the board's count reads \"$count\", not ALL CLEAR"
status=$(x11_tray_status) || fail "the tray icon shows no status"
[[ "$status" == *WATCHING*ALL*CLEAR* && "$status" != *NOT* ]] ||
    fail "the tray's status reads \"$status\", not Watching · All Clear"

step "quit and start again: no welcome card"
lumaro_stop
lumaro_start
second_start() { [ "$(lumaro_log_count "started home=")" = 2 ]; }
wait_until 15 second_start || fail "the second start did not begin watching at once"
! x11_has_window "Lumaro Board" || fail "the board opened again on a welcomed start with nothing waiting"
lumaro_stop
echo "passed"
