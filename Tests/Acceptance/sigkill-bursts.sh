#!/usr/bin/env bash
# Bursts of downloads filed by automatic routes, within the drive and onto another drive, while
# Lumaro is killed outright (SIGKILL) at random moments, run after run. After every restart each
# file is whole in exactly one place, each file that was moved has its history entry, nothing
# hidden (.lumaro-*) is left in any folder, and at the end every entry can still be undone.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"
x11_require python3 sha256sum strace
x11_own_mounts "$@"
[ -x "${LUMARO_UNDO_ALL:-}" ] || { echo "skipped: LUMARO_UNDO_ALL names no program" >&2; exit 77; }

runs="${LUMARO_KILL_RUNS:-20}"
x11_start --no-terminal
lumaro_home
drive="$LUMARO_HOME_DIR/Backup"
x11_mount_other_drive "$drive" 256m
filed="$LUMARO_HOME_DIR/Documents/Filed"
videos="$drive/Videos"
downloads="$LUMARO_HOME_DIR/Downloads"
mkdir -p "$filed" "$videos"
lumaro_write_state \
    '{"matcher": {"ext": {"_0": "pdf"}}, "target": {"folder": {"_0": "'"$filed"'"}}, "mode": "auto", "uses": 6}' \
    '{"matcher": {"ext": {"_0": "mkv"}}, "target": {"folder": {"_0": "'"$videos"'"}}, "mode": "auto", "uses": 6}'
# Tags would only cover the screen; the moves are what counts here.
lumaro_set_settings '{"showTags": false}'
incoming="$X11_TMP/incoming"
sums="$X11_TMP/sums"
mkdir -p "$incoming"
: >"$sums"

# Every file that ever arrived, checked where it may be: whole in exactly one of Downloads and its
# route's folder. Prints "moved", "waiting" or the fault, one line per file.
places() {
    python3 - "$sums" "$downloads" "$filed" "$videos" <<'PY'
import hashlib, os, sys
sums, downloads, filed, videos = sys.argv[1:]
for line in open(sums):
    digest, name = line.rstrip("\n").split("  ", 1)
    home = filed if name.endswith(".pdf") else videos
    found = [p for p in (os.path.join(downloads, name), os.path.join(home, name)) if os.path.exists(p)]
    if len(found) != 1:
        print("FAULT", name, "is in", len(found), "places")
        continue
    if hashlib.sha256(open(found[0], "rb").read()).hexdigest() != digest:
        print("FAULT", name, "is damaged at", found[0])
        continue
    print("moved" if found[0].startswith(home) else "waiting", name)
PY
}
# The names of moved files that have no history entry, in the saved state (whose last save may be a
# moment behind the moves) or still waiting in the crash journal.
missing_entries() {
    python3 - "$LUMARO_STATE_FILE" "$LUMARO_DATA_DIR/inflight.json" "$filed" "$videos" <<'PY'
import json, os, sys
state, journal, *folders = sys.argv[1:]
entries = set()
try:
    for record in json.load(open(state)).get("history", []):
        entries.add(record["to"])
except (OSError, ValueError):
    pass
for folder in folders:
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if path not in entries:
            print(path)
PY
}
history_complete() { [ -z "$(missing_entries)" ]; }
hidden_left() { find "$LUMARO_HOME_DIR" "$drive" -name '.lumaro-*' 2>/dev/null; }
doubled_entries() {
    python3 -c 'import collections, json, sys; h = json.load(open(sys.argv[1])).get("history", []); c = collections.Counter(r["to"] for r in h); print("\n".join(p for p, n in c.items() if n > 1))' "$LUMARO_STATE_FILE"
}
settled() { ! places | grep -q '^FAULT' && [ -z "$(hidden_left)" ] && history_complete; }
moves_logged() {
    local n
    n=$(grep -c 'move .* automatic=true' "$LUMARO_LOG_FILE" 2>/dev/null)
    echo "${n:-0}"
}

killed_during=0 files=0 recovered=0
declare -A moments=()
lumaro_start
for ((run = 1; run <= runs; run++)); do
    step "run $run of $runs"
    # A burst: small documents filed within the drive and videos copied onto the other one.
    burst=()
    for ((i = 1; i <= 4; i++)); do
        name="r$run-doc$i.pdf"
        { printf '%%PDF-1.4\n%% run %d document %d\n' "$run" "$i"; head -c $((RANDOM * 4)) /dev/urandom; } >"$incoming/$name"
        burst+=("$name")
    done
    for ((i = 1; i <= 3; i++)); do
        name="r$run-clip$i.mkv"
        head -c $(((RANDOM % 6 + 1) * 1048576)) /dev/urandom >"$incoming/$name"
        burst+=("$name")
    done
    (cd "$incoming" && sha256sum "${burst[@]}") >>"$sums"
    files=$((files + ${#burst[@]}))

    before=$(moves_logged)
    # Copies crawl a little, as onto a slow drive, so that kills land during them too.
    lumaro_slow_copies 250
    (cd "$incoming" && mv "${burst[@]}" "$downloads/")
    # The kill lands at a random moment of the burst's moves: shortly after the first of them is
    # logged, or, one run in four, at a random moment after the burst arrived.
    if ((run % 4 == 0)); then
        moment="arrival"
        delay=$(python3 -c 'import random; print(round(random.uniform(0, 4), 3))')
    else
        deadline=$((SECONDS + 30))
        while (($(moves_logged) <= before)); do
            ((SECONDS < deadline)) || fail "no move of the burst began"
            sleep 0.01
        done
        moment="first move"
        delay=$(python3 -c 'import random; print(round(random.uniform(0, 1.5), 3))')
    fi
    sleep "$delay"
    moved_before_kill=$(($(moves_logged) - before))
    kill -KILL "$LUMARO_PID"
    wait "$LUMARO_PID" 2>/dev/null
    moments["$moment"]=$((${moments["$moment"]:-0} + 1))
    ((moved_before_kill < ${#burst[@]})) && killed_during=$((killed_during + 1))
    echo "killed ${delay}s after the $moment, $moved_before_kill of ${#burst[@]} moves finished"

    # The next start finishes or undoes what was under way (a file the start finds waiting may be
    # filed by catch-up meanwhile, so each copy is given the time to end). Then every file is whole in
    # exactly one place, each moved one with its entry, and nothing hidden is left.
    lumaro_start
    # Looked at while Lumaro is stopped, so that no move is half-way as it is looked at; a look that
    # caught one in the middle is taken again once it ended.
    for ((look = 1; look <= 3; look++)); do
        wait_until 30 settled
        kill -STOP "$LUMARO_PID"
        settled && break
        kill -CONT "$LUMARO_PID"
    done
    faults=$(places | grep '^FAULT')
    [ -z "$faults" ] || fail "after run $run: $faults"
    [ -z "$(hidden_left)" ] || fail "after run $run, hidden files are left: $(hidden_left | tr '\n' ' ')"
    history_complete || fail "after run $run, moved without a history entry: $(missing_entries | tr '\n' ' ')"
    recovered=$(grep -c 'recovered .* finished move' "$LUMARO_LOG_FILE")
    # The next burst arrives while this start runs.
    kill -CONT "$LUMARO_PID"
done

step "a clean quit: the history is whole and every entry can be undone"
lumaro_stop
[ -z "$(doubled_entries)" ] || fail "files with two history entries: $(doubled_entries | tr '\n' ' ')"
moved=$(places | grep -c '^moved ')
entries=$(python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["history"]))' "$LUMARO_STATE_FILE")
[ "$entries" = "$moved" ] || fail "$moved files were moved but the history holds $entries entries"
undo=$("$LUMARO_UNDO_ALL" "$LUMARO_STATE_FILE") || fail "not every move could be undone: $undo"
echo "$undo"
python3 - "$sums" "$downloads" <<'PY' || fail "the files are not all whole in Downloads after the undo"
import hashlib, os, sys
sums, downloads = sys.argv[1:]
for line in open(sums):
    digest, name = line.rstrip("\n").split("  ", 1)
    if hashlib.sha256(open(os.path.join(downloads, name), "rb").read()).hexdigest() != digest:
        sys.exit(1)
PY
[ -z "$(hidden_left)" ] || fail "hidden files are left: $(hidden_left | tr '\n' ' ')"
echo "figures: runs=$runs files=$files moved=$moved left-waiting=$((files - moved)) killed-mid-burst=$killed_during moments: $(for m in "${!moments[@]}"; do printf '%s=%s ' "$m" "${moments[$m]}"; done)recovery-lines=$recovered doubled=0 without-entry=0"
echo "passed"
