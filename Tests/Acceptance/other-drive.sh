#!/usr/bin/env bash
# A large video filed with a click on its tag into a folder on another drive is copied in the
# background: the tag shows how far the copy has got and offers Cancel, and Cancel leaves the video
# untouched in Downloads, with nothing of the copy on the drive and nothing in the crash journal.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"
x11_require tesseract python3 strace
x11_own_mounts "$@"

x11_start --compositor --tray
lumaro_home
drive="$LUMARO_HOME_DIR/Backup"
x11_mount_other_drive "$drive" 600m
videos="$drive/Videos"
mkdir -p "$videos"
lumaro_write_state '{"matcher": {"ext": {"_0": "mkv"}}, "target": {"folder": {"_0": "'"$videos"'"}}, "mode": "ask", "uses": 2}'

step "a video of 400 MiB of random bytes, and a copy of it to compare with"
head -c 400M /dev/urandom >"$X11_TMP/holiday.mkv" || fail "the video could not be made"
mkdir -p "$X11_TMP/incoming"
cp "$X11_TMP/holiday.mkv" "$X11_TMP/incoming/holiday.mkv" || fail "the video could not be copied"

lumaro_start
# A copy from memory to memory is over in a blink; this one crawls as if onto a very slow drive,
# so that it is still under way once the tag has been read, however slowly a busy machine reads it.
lumaro_slow_copies 8000
x11_focus_terminal

step "the video arrives in Downloads and gets a tag"
video="$LUMARO_HOME_DIR/Downloads/holiday.mkv"
mv "$X11_TMP/incoming/holiday.mkv" "$video"
before=$(stat -c '%i %s %Y' "$video")
wait_until 20 x11_has_window "Lumaro Tags" || fail "no tag showed for the video"
read -r x y w h < <(x11_geometry "$(x11_window "Lumaro Tags")")
tag="$x $y $w $h"
# One card: 14 pixels in from the panel's right and bottom edges, about 60 high, its Move button
# rightmost.
card_right=$((x + w - 14))
card_middle=$((y + h - 14 - 30))
x11_shot tag

step "a click on the tag's Move starts the copy to the other drive"
x11_click $((card_right - 48)) "$card_middle"
copying() { [ -n "$(lumaro_temporaries "$videos")" ]; }
wait_until 10 copying || fail "no copy started on the other drive"
lumaro_log_has "move holiday.mkv ⇢ $videos (another volume" || fail "the log does not tell of a move to another drive"

step "the tag shows the share copied, and Cancel"
# Read where the buttons are: the card's right 170 pixels.
buttons="$((card_right - 170)) $((card_middle - 20)) 170 40"
cancel_at=""
for ((i = 0; i < 20; i++)); do
    x11_shot copying >/dev/null
    lines=$(x11_read_lines "$buttons" "$X11_SHOTS/copying.png")
    if grep -Eq '(^| )[0-9]{1,3} ?%' <<<"$lines" && grep -q 'Cancel' <<<"$lines"; then
        cancel_at=$(x11_text_in_lines "Cancel" <<<"$lines") && break
    fi
    copying || break
done
[ -n "$cancel_at" ] || fail "the tag showed no percentage with Cancel while copying; it read: $lines"
echo "the tag read: $(tr '\n' '|' <<<"$lines")"
copying || fail "the copy ended before it could be cancelled"

step "Cancel stops the copy"
# shellcheck disable=SC2086
x11_click $cancel_at
wait_until 15 lumaro_log_has "move cancelled holiday.mkv" || fail "the copy was not cancelled"
lumaro_log_has "cancel move holiday.mkv" || fail "the cancel is missing from the log"
x11_shot cancelled
x11_read_lines "$tag" "$X11_SHOTS/tag.png" | grep 'holiday.mkv' >/dev/null || fail "the first tag did not name the video"

step "the video is untouched in Downloads; nothing is left on the drive or in the journal"
[ -f "$video" ] || fail "the video is gone from Downloads"
[ "$(stat -c '%i %s %Y' "$video")" = "$before" ] || fail "the video in Downloads was changed"
cmp -s "$X11_TMP/holiday.mkv" "$video" || fail "the video in Downloads differs from what arrived"
left=$(find "$drive" -mindepth 1 ! -type d)
[ -z "$left" ] || fail "the copy left files on the drive: $left"
[ -z "$(lumaro_temporaries "$LUMARO_HOME_DIR")" ] || fail "temporaries are left in the home folder"
lumaro_journal_empty || fail "the crash journal still lists: $(cat "$LUMARO_DATA_DIR/inflight.json")"

step "quit: nothing was moved"
lumaro_stop
python3 - "$LUMARO_STATE_FILE" <<'PY' || fail "the saved history lists a move of the video"
import json, sys
history = json.load(open(sys.argv[1])).get("history", [])
sys.exit(1 if any("holiday.mkv" in json.dumps(entry) for entry in history) else 0)
PY
echo "passed"
