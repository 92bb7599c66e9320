#!/usr/bin/env bash
# Lumaro learns from a move made by hand: a PDF waiting in Downloads, moved with mv into
# Documents/Finance, teaches a route and shows the learned banner. The next PDF's tag offers that
# folder; a click on its button moves the file there; Undo in the board's history puts it back.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start --tray --compositor
lumaro_home
downloads="$LUMARO_HOME_DIR/Downloads"
finance="$LUMARO_HOME_DIR/Documents/Finance"
mkdir -p "$finance"
lumaro_write_state
# The tags stay until acted on: on a busy machine, looking at one can outlast the usual countdown.
lumaro_set_settings '{"tagSeconds": 60}'
lumaro_start
x11_focus_terminal
xdotool mousemove --sync 20 450
tags=$(x11_window "Lumaro Tags")

step "a first PDF waits with a tag"
printf '%%PDF-1.4\n%% statement\n' >"$downloads/statement.pdf"
wait_until 15 x11_has_window "Lumaro Tags" || fail "no tag for the first PDF"
tags=$(x11_window "Lumaro Tags")
read -r _ _ _ panel_height <<<"$(x11_settled_geometry "$tags")"
# The panel holds this one tag: its height less the column's padding is a tag's.
tag_height=$((panel_height - 28))

step "moved by hand into Documents/Finance, it teaches a route, and the banner says so"
# The banner stays 4 s, which a busy machine can spend on one screenshot: the screen is photographed
# over and over from before the move until the banner is read, and the pictures read as they come.
# It slides in from below and its word flaps in, so a picture may catch it on its way: each picture
# is read in turn, from a few before the banner was seen, until one shows it settled.
read -r x y w h <<<"$(x11_geometry "$tags")"
(
    for ((i = 0; i < 300; i++)); do
        [ -e "$X11_TMP/photos-done" ] && break
        # The index of the picture being taken; a picture appears under its name only when whole.
        echo "$i" >"$X11_TMP/photo-index.new" && mv "$X11_TMP/photo-index.new" "$X11_TMP/photo-index"
        import -display "$DISPLAY" -window root "$X11_TMP/photo.png" 2>/dev/null &&
            mv "$X11_TMP/photo.png" "$X11_SHOTS/learned-$i.png"
    done
) &
photographer=$!
mv "$downloads/statement.pdf" "$finance/"
wait_until 10 lumaro_log_has "learn statement.pdf → $finance: created" || fail "no route was learned"
banner_shown() {
    # The tag leaves; the banner alone is shorter than a tag.
    local h
    read -r _ _ _ h <<<"$(x11_geometry "$(x11_window "Lumaro Tags")")" && [ "$h" -lt "$panel_height" ]
}
wait_until 5 banner_shown || fail "the tag did not give way to the learned banner"
first=$(($(cat "$X11_TMP/photo-index") - 3))
# The banner is a capsule in the bottom corner, as wide as its text, inside the column's padding of
# 14; the tag's panel, as tall or taller, holds it. The reading goes on until the banner has been
# read, or has gone and every picture taken while it was there has been read.
# A failed picture leaves a gap: the next index is taken once the photographer is past it.
picture_done() { [ -e "$X11_SHOTS/learned-$1.png" ] || [ "$(cat "$X11_TMP/photo-index")" -gt "$1" ]; }
banner=""
last=""
for ((i = first > 0 ? first : 0; ; i++)); do
    if [ -z "$last" ] && ! banner_shown; then last=$(cat "$X11_TMP/photo-index"); fi
    [ -n "$last" ] && [ "$i" -gt "$last" ] && break
    wait_until 30 picture_done "$i" || fail "no picture $i of the banner"
    [ -e "$X11_SHOTS/learned-$i.png" ] || continue
    banner=$(X11_READ_TRIM=1 x11_read_text $((x + 14)) $((y + 14)) $((w - 28)) $((h - 28)) "$X11_SHOTS/learned-$i.png")
    echo "banner $i: $banner"
    [[ "$banner" == *LEARNED*PDF*FINANCE* ]] && break
done
touch "$X11_TMP/photos-done"
wait "$photographer"
[[ "$banner" == *LEARNED*PDF*FINANCE* ]] || fail "the learned banner reads \"$banner\""

step "the next PDF's tag offers Documents › Finance"
printf '%%PDF-1.4\n%% invoice\n' >"$X11_TMP/invoice.pdf"
cp "$X11_TMP/invoice.pdf" "$downloads/"
wait_until 15 lumaro_log_has "arrive invoice.pdf kind=document host=- → Documents › Finance" ||
    fail "the second PDF was not offered the learned folder"
tag_shown() {
    local h
    read -r _ _ _ h <<<"$(x11_geometry "$(x11_window "Lumaro Tags")")" && [ "$h" -ge "$panel_height" ]
}
wait_until 10 tag_shown || fail "no tag for the second PDF"
panel=$(x11_settled_geometry "$(x11_window "Lumaro Tags")")
x11_shot offer

step "a click on the tag's button moves it into Documents/Finance"
# shellcheck disable=SC2086
read -r bx by <<<"$(x11_tag_button $panel "$tag_height")"
x11_click "$bx" "$by"
wait_until 10 test -f "$finance/invoice.pdf" || fail "the PDF did not land in Documents/Finance"
[ ! -e "$downloads/invoice.pdf" ] || fail "the PDF is still in Downloads"
cmp -s "$X11_TMP/invoice.pdf" "$finance/invoice.pdf" || fail "the moved PDF differs"
lumaro_log_has "move invoice.pdf → $finance/invoice.pdf automatic=false" || fail "the move is not logged"
x11_terminal_has_focus || fail "the click on the tag took the keyboard"
x11_shot moved
# What the tag offered, read from its picture now that the click no longer races its countdown.
lines=$(x11_read_tag "$X11_SHOTS/offer.png" "$panel" "$tag_height")
echo "$lines"
[[ "$(sed -n 1p <<<"$lines")" == *INVOICE* ]] || fail "the tag does not name the second PDF"
[[ "$(sed -n 2p <<<"$lines")" == *DOCUMENTS*FINANCE* ]] || fail "the tag does not offer Documents › Finance"
[[ "$(sed -n 3p <<<"$lines")" == *MOVE* ]] || fail "the tag's button does not read MOVE"

step "Undo in the board's history puts it back into Downloads"
xdotool key ctrl+alt+space
board_open() {
    local h
    read -r _ _ _ h <<<"$(x11_geometry "$(x11_window "Lumaro Board")")" && [ "$h" -gt 300 ]
}
wait_until 10 board_open || fail "Ctrl+Alt+Space did not open the board"
board=$(x11_settled_geometry "$(x11_window "Lumaro Board")")
read -r left _ bottom <<<"$(x11_board_sheet "$board")"
# The footer's tab buttons (13-pixel titles padded 10 and 6) start 14 in and end 14 above the
# sheet's bottom: Departures, then Departed about 150 in.
x11_click $((left + 151)) $((bottom - 28))
read -r _ top _ _ <<<"$board"
title_is() { [[ "$(x11_read_text $((left + 16)) $((top + 44 + 32)) 300 34)" == *"$1"* ]]; }
wait_until 10 title_is DEPARTED || fail "the Departed tab did not open"
x11_shot history
# The list area, 372 high, sits over the 52-high footer; under its column titles (23) and a gap of
# 6 comes the newest move's row, 53 high. Its UNDO button ends where the status column does,
# 22 + 44 + 16 in from the sheet's right (780 wide).
row=$((bottom - 52 - 372 + 23 + 6 + 26))
x11_click $((left + 780 - 82 - 25)) "$row"
wait_until 10 test -f "$downloads/invoice.pdf" || fail "Undo did not put the PDF back into Downloads"
[ ! -e "$finance/invoice.pdf" ] || fail "the PDF is still in Documents/Finance"
cmp -s "$X11_TMP/invoice.pdf" "$downloads/invoice.pdf" || fail "the returned PDF differs"
lumaro_log_has "undo invoice.pdf ⇠ $downloads/invoice.pdf" || fail "the undo is not logged"
x11_shot undone

step "quit: the route and the undone move are saved"
lumaro_stop
python3 - "$LUMARO_STATE_FILE" "$finance" <<'PY' || fail "the saved state lacks the route or the undone move"
import json, sys
state, finance = json.load(open(sys.argv[1])), sys.argv[2]
routes = [r for r in state["routes"] if not r["builtIn"]]
assert any(r["matcher"] == {"ext": {"_0": "pdf"}} and r["target"] == {"folder": {"_0": finance}}
           for r in routes), routes
moves = [m for m in state["history"] if m["name"] == "invoice.pdf"]
assert len(moves) == 1 and moves[0].get("undone"), moves
PY
echo "passed"
