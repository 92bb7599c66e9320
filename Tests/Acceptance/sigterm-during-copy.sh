#!/usr/bin/env bash
# Told to quit (SIGTERM, as at logout) while a large video is being copied to another drive, Lumaro
# lets the copy finish before it ends: the video is whole in exactly one place, nothing of the copy
# is left, and the next start finds an empty crash journal and the history of every move. Killed
# outright mid-copy instead, the next start clears what the copy left (and says so) and nothing is lost.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"
x11_require tesseract python3 strace
x11_own_mounts "$@"

x11_start --compositor --tray
lumaro_home
drive="$LUMARO_HOME_DIR/Backup"
x11_mount_other_drive "$drive" 800m
videos="$drive/Videos"
finance="$LUMARO_HOME_DIR/Documents/Finance"
mkdir -p "$videos" "$finance"
lumaro_write_state \
    '{"matcher": {"ext": {"_0": "pdf"}}, "target": {"folder": {"_0": "'"$finance"'"}}, "mode": "auto", "uses": 6}' \
    '{"matcher": {"ext": {"_0": "mkv"}}, "target": {"folder": {"_0": "'"$videos"'"}}, "mode": "auto", "uses": 6}'
downloads="$LUMARO_HOME_DIR/Downloads"
incoming="$X11_TMP/incoming"
mkdir -p "$incoming"

step "a video of 256 MiB of random bytes, and copies of it to compare with"
head -c 256M /dev/urandom >"$X11_TMP/holiday.mkv" || fail "the video could not be made"
cp "$X11_TMP/holiday.mkv" "$incoming/holiday.mkv" || fail "the video could not be copied"

# The history in the state file, as "name → folder" lines.
saved_history() {
    python3 - "$LUMARO_STATE_FILE" <<'PY'
import json, os, sys
for entry in json.load(open(sys.argv[1])).get("history", []):
    print(os.path.basename(entry["from"]), "→", os.path.dirname(entry["to"]))
PY
}
# grep reads to the end: one that stops at the first match would break the pipe under pipefail.
history_has() { saved_history 2>/dev/null | grep -xF "$1" >/dev/null; }
copying() { [ -n "$(lumaro_temporaries "$videos")" ]; }
# The video whole in exactly one of Downloads and the drive, and nothing else of it anywhere.
whole_once() {
    local name="$1" found=()
    [ -e "$downloads/$name" ] && found+=("$downloads/$name")
    [ -e "$videos/$name" ] && found+=("$videos/$name")
    [ "${#found[@]}" = 1 ] || fail "$name is in ${#found[@]} places: ${found[*]}"
    cmp -s "$X11_TMP/holiday.mkv" "${found[0]}" || fail "$name at ${found[0]} is not the video that arrived"
    echo "${found[0]}"
}
# The log says "started" once per start; a restart is up once it has said so again.
started() { (($(grep -c 'started home=' "$LUMARO_LOG_FILE" 2>/dev/null) >= $1)); }
no_leftovers() {
    local left
    left=$(lumaro_temporaries "$LUMARO_HOME_DIR")
    [ -z "$left" ] || fail "copies left temporaries behind: $left"
}

lumaro_start
x11_focus_terminal

step "two earlier moves: a PDF within the drive, a small video onto the other drive"
printf '%%PDF-1.4\n%% invoice\n' >"$incoming/invoice-may.pdf"
head -c 3M /dev/urandom >"$incoming/clip.mkv"
mv "$incoming/invoice-may.pdf" "$incoming/clip.mkv" "$downloads/"
wait_until 20 test -f "$finance/invoice-may.pdf" || fail "the PDF was not filed"
wait_until 20 test -f "$videos/clip.mkv" || fail "the small video was not filed onto the drive"
wait_until 10 history_has "invoice-may.pdf → $finance" || fail "the PDF's move was not saved"
wait_until 10 history_has "clip.mkv → $videos" || fail "the small video's move was not saved"

step "the large video arrives and its copy onto the drive begins; the board shows how far it got"
# The copy crawls while the board is opened and read, so that it is still under way when Lumaro is
# told to quit, however slowly a busy machine reads the screen; it is let go once Lumaro waits for it.
lumaro_slow_copies 8000
mv "$incoming/holiday.mkv" "$downloads/"
wait_until 20 copying || fail "no copy started on the drive"
board_open() { x11_has_window "Lumaro Board" && (($(x11_geometry "$(x11_window "Lumaro Board")" | awk '{print $4}') > 200)); }
xdotool key ctrl+alt+space
wait_until 10 board_open || fail "Ctrl+Alt+Space did not open the board"
board_region=$(x11_geometry "$(x11_window "Lumaro Board")")
# The window takes its size before the board is drawn in it (slowly, with the copies traced): read
# until the board shows the copy's share.
rows=""
board_shows_copy() {
    x11_shot copying >/dev/null
    rows=$(x11_read_lines "$board_region" "$X11_SHOTS/copying.png")
    grep -q 'holiday.mkv' <<<"$rows" && grep -Eq '(^| )[0-9]{1,3} ?%' <<<"$rows"
}
wait_until 10 board_shows_copy ||
    fail "the board showed no percentage for the copy; it read: $(tr '\n' '|' <<<"$rows")"
copying || fail "the copy ended before Lumaro could be told to quit"

step "SIGTERM while copying: Lumaro waits for the copy, then ends cleanly"
kill -TERM "$LUMARO_PID"
wait_until 10 grep -qF "Waiting for 1 move(s) to finish before quitting" "$LUMARO_OUT_FILE" ||
    fail "Lumaro did not say that it waits for the running copy"
copying || fail "the copy ended before Lumaro said it waits for it"
lumaro_copies_full_speed
wait "$LUMARO_PID"
status=$?
[ "$status" = 0 ] || fail "Lumaro ended with status $status"
at=$(whole_once holiday.mkv)
[ "$at" = "$videos/holiday.mkv" ] || fail "the copy was not finished before quitting: the video is at $at"
no_leftovers
history_has "holiday.mkv → $videos" || fail "the large video's move is missing from the saved history"

step "the next start: an empty journal, nothing swept, the history intact"
lumaro_start
wait_until 15 started 2 || fail "Lumaro did not start watching again"
x11_focus_terminal
lumaro_journal_empty || fail "the crash journal lists: $(cat "$LUMARO_DATA_DIR/inflight.json")"
! grep -q "unfinished copies" "$LUMARO_OUT_FILE" || fail "the start swept copies although none was left"
for move in "invoice-may.pdf → $finance" "clip.mkv → $videos" "holiday.mkv → $videos"; do
    history_has "$move" || fail "the history lost: $move"
done
x11_shot restarted

step "killed outright mid-copy: the next start clears the temporary and says so"
cp "$X11_TMP/holiday.mkv" "$incoming/concert.mkv" || fail "the second video could not be copied"
lumaro_slow_copies 60
mv "$incoming/concert.mkv" "$downloads/"
wait_until 20 copying || fail "no copy of the second video started"
kill -KILL "$LUMARO_PID"
wait "$LUMARO_PID" 2>/dev/null
left=$(lumaro_temporaries "$videos")
[ -n "$left" ] || fail "the killed copy left no temporary: nothing to sweep"
lumaro_journal_empty && fail "the crash journal does not list the killed copy's temporary"
cmp -s "$X11_TMP/holiday.mkv" "$downloads/concert.mkv" || fail "the second video in Downloads was harmed"

lumaro_start
wait_until 15 started 3 || fail "Lumaro did not start watching again"
wait_until 10 grep -qF "Removed 1 unfinished copies from an interrupted move" "$LUMARO_OUT_FILE" ||
    fail "the start did not say that it removed the unfinished copy"
[ ! -e "$left" ] || fail "the killed copy's temporary is still there: $left"
# Back at work, Lumaro catches the waiting video up and files it by its automatic route.
wait_until 60 lumaro_log_has "move concert.mkv → $videos/concert.mkv" || fail "the second video was not filed after the restart"
at=$(whole_once concert.mkv)
no_leftovers
# A finished move stays listed until the saved state holds it, a second or so later.
wait_until 10 lumaro_journal_empty || fail "the crash journal lists: $(cat "$LUMARO_DATA_DIR/inflight.json")"
x11_shot recovered

step "quit: every move is in the saved history"
lumaro_stop
for move in "invoice-may.pdf → $finance" "clip.mkv → $videos" "holiday.mkv → $videos" "concert.mkv → $videos"; do
    history_has "$move" || fail "the history lost: $move"
done
echo "passed"
