#!/usr/bin/env bash
# Moves filed by an automatic route are undone from the open board: one by the Undo button of its
# row in the history ("Departed"), one by Ctrl+Z. Each file is back in Downloads, the same bytes,
# and stays there.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start
lumaro_home
finance="$LUMARO_HOME_DIR/Documents/Finance"
sheets="$LUMARO_HOME_DIR/Documents/Sheets"
mkdir -p "$finance" "$sheets"
# Two routes: an undone move makes its route ask again.
lumaro_write_state \
    '{"matcher": {"ext": {"_0": "pdf"}}, "target": {"folder": {"_0": "'"$finance"'"}}, "mode": "auto", "uses": 6}' \
    '{"matcher": {"ext": {"_0": "csv"}}, "target": {"folder": {"_0": "'"$sheets"'"}}, "mode": "auto", "uses": 6}'
lumaro_start
x11_focus_terminal

file_in() { test -f "$1/$2"; }
# arrive NAME FOLDER: a file copied into Downloads and filed into FOLDER by its route.
arrive() {
    printf 'contents of %s\n' "$1" >"$X11_TMP/$1"
    cp "$X11_TMP/$1" "$LUMARO_HOME_DIR/Downloads/"
    wait_until 20 file_in "$2" "$1" || fail "$1 was not filed into $2"
}
# The board sheet within the window: the window's width less 62 on either side (bottom edge).
sheet() {
    local x y w h
    read -r x y w h < <(x11_board_geometry)
    echo $((x + 62)) "$y" $((w - 124)) "$h"
}

step "a PDF is filed by the automatic route"
arrive invoice-1.pdf "$finance"

step "the board's history lists the move; its row's Undo puts the file back"
xdotool key ctrl+alt+space
wait_until 5 x11_board_open || fail "the hot key did not open the board"
read -r sx sy sw sh < <(sheet)
# The footer's tabs: "Departures", then "Departed", at the bottom left of the sheet.
x11_click $((sx + 14 + 95 + 40)) $((sy + sh - 30))
x11_shot history
# The newest move is the first row, under the header and the column labels; its Undo shows on hover.
row_y=$((sy + 44 + 86 + 40))
xdotool mousemove --sync $((sx + sw / 2)) "$row_y"
x11_shot history-hover
# The Undo button takes the status column's place.
x11_click $((sx + sw - 108)) "$row_y"
wait_until 10 file_in "$LUMARO_HOME_DIR/Downloads" invoice-1.pdf || fail "the row's Undo did not put the file back"
[ ! -e "$finance/invoice-1.pdf" ] || fail "invoice-1.pdf is in both places"
cmp -s "$X11_TMP/invoice-1.pdf" "$LUMARO_HOME_DIR/Downloads/invoice-1.pdf" || fail "the file came back changed"
x11_shot undone

step "Escape closes the board on the history tab"
xdotool key Escape
wait_until 5 eval '! x11_board_open' || fail "Escape did not close the board"

step "on the Departures tab, Ctrl+Z undoes the latest move"
arrive rates.csv "$sheets"
xdotool key ctrl+alt+space
wait_until 5 x11_board_open || fail "the hot key did not open the board"
read -r sx sy sw sh < <(sheet)
x11_click $((sx + 14 + 45)) $((sy + sh - 30))
xdotool key ctrl+z
wait_until 10 file_in "$LUMARO_HOME_DIR/Downloads" rates.csv || fail "Ctrl+Z did not put the file back"
[ ! -e "$sheets/rates.csv" ] || fail "rates.csv is in both places"
x11_shot ctrl-z

step "the files stay back: the route does not take them again"
sleep 1.5
file_in "$LUMARO_HOME_DIR/Downloads" invoice-1.pdf && file_in "$LUMARO_HOME_DIR/Downloads" rates.csv ||
    fail "an undone file was filed again"
lumaro_stop
echo "passed"
