#!/usr/bin/env bash
# The application measured from outside, under a virtual X screen with a window manager and a tray
# host, Lumaro started from a saved state of 200 routes and 2,000 moves (bench/app_state):
#   bench/app.sh [startup] [tags] [tags-minute] [burst] [drop] [memory]   the parts named, or the first
#                                           three (bench/run
#                                           app does the same)
#   bench/app.sh -- <command> [args]        start-up, memory and wake-ups of a tray program of your own
# startup  Start-up to the tray icon, Lumaro and the minimal Qt tray program (bench/tray_minimal) taking
#          turns, both started directly with the same environment, RUNS times each (median); Lumaro's own
#          steps from one run; the same with 5, 200 and 2,000 routes and no or 2,000 moves (STATE_RUNS
#          each, default 5, and the steps of one more run each); then both sit idle side by side for
#          IDLE_SECONDS: resident memory (VmRSS) at the end, and wake-ups per second, counted as the
#          context switches of all their threads, voluntary and not (/proc/<pid>/task/*/status).
#          The time to the icon is from starting the process to one of its windows sitting viewable
#          inside the tray host's panel (bench/tray_wait asks the X server every millisecond).
#          LUMARO_BEFORE=<program>: another build of Lumaro (an older one) takes the same turns, and its
#          medians, ratios and steps are printed beside the others.
# tags     TAG_FILES files (default 50) written into Downloads one a second. For each, from just after
#          it was closed to the first drawing of its tag (Lumaro's debug line "tag drawn", stamped with
#          the monotonic clock), less the settling the model waits on purpose: its first reading 900 ms
#          after the file appears and two more equal ones 900 ms apart (AppModelSettling.cpp). What is
#          left is Lumaro's own delay; it is split at the model's "arrive" line into the way to the
#          model's decision and the way from there to the screen.
# tags-minute  MINUTE_FILES files (default 40) dropped into Downloads at once, all asking; once the first
#          tag is drawn, the share of a core Lumaro uses over MINUTE_SECONDS (default 60) while their tags
#          count down and follow one another.
# burst    BURST_FILES files (default 1000) written into Downloads within a second, across all routes (a
#          quarter of them move on their own): that every one arrives with a proposal, how long the
#          main thread was held at most meanwhile (bench/libloop_probe.so, preloaded: a 5 ms precise
#          timer whose late ticks give the held stretches), and resident memory before and after.
# drop     DROP_FILES files (default 10000) written into Downloads within a second, all of routes that ask,
#          as when an archive is unpacked there: the time from the last write until the last of them is
#          listed as waiting, the longest stretch the main thread was held meanwhile (the loop probe, as
#          for burst) and resident memory at the end. Goals: listed within 10 s, never held over 100 ms,
#          under 100 MB; at 1,000 files, no stretch over 50 ms. BOARD_OPEN=1: with the board open
#          (Ctrl+Alt+Space) on the waiting list, for drop and burst.
# memory   Resident memory of a tray app that runs for weeks: before and after PAUSE_TOGGLES (default
#          2000) presses of the pause shortcut, each a change the tray menu is rebuilt for, and before
#          and after FILED_FILES (default 1000) files moved by automatic routes, each a new entry in the
#          menu's recent moves. LUMARO_BENCH_PROGRAM measures another build of Lumaro instead. Each is
#          read right after the busy spell and again once the app has been quiet for QUIET_SECONDS
#          (default 12), when it has handed back to the system what the spell freed.
# Figures depend on the machine's load; the load average is printed with them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/release
runs=${RUNS:-9}
idle=${IDLE_SECONDS:-60}
tag_files=${TAG_FILES:-50}
burst_files=${BURST_FILES:-1000}
minute_files=${MINUTE_FILES:-40}
pause_toggles=${PAUSE_TOGGLES:-2000}
filed_files=${FILED_FILES:-1000}
quiet_seconds=${QUIET_SECONDS:-12}
# Three readings 900 ms apart, the first 900 ms after the file appears: kept in step with the model.
settling_ms=2700

if [[ -z "${BENCH_APP_INNER:-}" ]]; then
    for tool in xvfb-run trayer openbox xdotool; do
        command -v "$tool" >/dev/null || { echo "app: $tool is missing (scripts/setup installs it)"; exit 1; }
    done
    cmake --build --preset release --target lumaro tray_minimal tray_wait app_state app_files loop_probe \
        >/dev/null
    bus=()
    command -v dbus-run-session >/dev/null && bus=(dbus-run-session --)
    export BENCH_APP_INNER=1
    exec xvfb-run -a -s "-screen 0 1280x800x24" "${bus[@]}" "$0" "$@"
fi

export QT_QPA_PLATFORM=xcb
unset LUMARO_DEMO LUMARO_LOG LUMARO_PANEL_SNAPSHOT QT_LOGGING_RULES QT_MESSAGE_PATTERN
lumaro=${LUMARO_BENCH_PROGRAM:-$build/Sources/Lumaro/lumaro}
before=${LUMARO_BEFORE:-}
mkdir -p "$build/bench-run"
work=$(mktemp -d "$build/bench-run/app.XXXXXX")
helpers=()
running=()
cleanup() {
    for pid in "${running[@]}" "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

openbox >/dev/null 2>&1 &
helpers+=($!)
trayer --edge top --align right --widthtype request --height 24 --SetDockType true >/dev/null 2>&1 &
helpers+=($!)
for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -q '("panel" "trayer")' && break
    sleep 0.05
done

# launch <stderr file> <command...>: starts it, waits for its tray icon; sets $pid and $ms.
launch() {
    local err=$1 answer
    shift
    answer=$("$build/bench/tray_wait" 20000 "$@" 2>"$err") || { cat "$err" >&2; return 1; }
    read -r pid ms <<<"$answer"
    running+=("$pid")
}

# Ends a program launched above (not our child: tray_wait started it) and waits for it to go.
finish() {
    kill "$1" 2>/dev/null || true
    for _ in $(seq 400); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.025
    done
    kill -9 "$1" 2>/dev/null || true
}

switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n + 0 }'
}
rss_kb() { awk '/^VmRSS/ { print $2 }' /proc/"$1"/status; }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

# A stand-in home holding the saved state.
new_home() {
    local home
    home=$(mktemp -d "$work/home.XXXXXX")
    "$build/bench/app_state" "$home" >/dev/null
    echo "$home"
}

# idle <label> <pid> ...: pairs of label and pid sitting idle together.
idle_side_by_side() {
    local -a labels pids before
    local i
    while (($#)); do
        labels+=("$1")
        pids+=("$2")
        shift 2
    done
    sleep 2 # start-up work settles first
    for i in "${!pids[@]}"; do before+=("$(switches "${pids[$i]}")"); done
    sleep "$idle"
    for i in "${!pids[@]}"; do
        local after rss
        after=$(switches "${pids[$i]}")
        rss=$(rss_kb "${pids[$i]}")
        printf '  %-10s idle %ds: resident %6.1f MB, wake-ups %.2f/s (%d context switches)\n' "${labels[$i]}" \
            "$idle" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" \
            "$(awk -v d=$((after - ${before[$i]})) -v s="$idle" 'BEGIN { print d / s }')" $((after - ${before[$i]}))
        idle_rss[${labels[$i]}]=$rss
    done
}
declare -A idle_rss

# startup_side_by_side <home> <runs>: Lumaro from <home> and the reference taking turns (and the build
# of $before, when given), all started the same way (directly by tray_wait, with the same
# environment); sets $ref, $app and $old (medians, ms).
startup_side_by_side() {
    local home=$1 count=$2 ref_times=() app_times=() old_times=() i
    export LUMARO_HOME=$home
    for ((i = 0; i < count; i++)); do
        launch "$work/ref.err" "$build/bench/tray_minimal"
        finish "$pid"
        ref_times+=("$ms")
        launch "$work/app.err" "$lumaro"
        finish "$pid"
        app_times+=("$ms")
        if [[ -n $before ]]; then
            launch "$work/old.err" "$before"
            finish "$pid"
            old_times+=("$ms")
        fi
    done
    unset LUMARO_HOME
    ref=$(printf '%s\n' "${ref_times[@]}" | median)
    app=$(printf '%s\n' "${app_times[@]}" | median)
    old=0
    if [[ -n $before ]]; then old=$(printf '%s\n' "${old_times[@]}" | median); fi
    ref_list=${ref_times[*]}
    app_list=${app_times[*]}
    old_list=${old_times[*]}
}

# steps_of <program> <home>: the start-up steps of one traced run, one line, and the icon's time.
steps_of() {
    local program=$1 home=$2
    LUMARO_TRACED=$program launch_traced "$home" "$work/steps.err"
    sleep 1
    finish "$pid"
    printf '%s · icon viewable %s' "$(sed -n 's/^ *[0-9.]* start-up \([0-9.]*\) ms: \(.*\)$/\2 \1/p' \
        "$work/steps.err" | paste -sd'|' | sed 's/|/ · /g')" "$ms"
}

part_startup() {
    local home sized ref app old ref_list app_list old_list routes moves
    echo "== start-up to the tray icon (load $(load))"
    home=$(new_home)
    startup_side_by_side "$home" "$runs"
    echo "  reference  median $ref ms of $runs: $ref_list"
    echo "  lumaro     median $app ms of $runs: $app_list"
    awk -v a="$app" -v r="$ref" 'BEGIN { printf "  lumaro/reference %.2fx (goal: at most 1.5x)\n", a / r }'
    if [[ -n $before ]]; then
        echo "  before     median $old ms of $runs: $old_list"
        awk -v a="$old" -v r="$ref" 'BEGIN { printf "  before/reference %.2fx\n", a / r }'
        echo "  before's steps: $(steps_of "$before" "$home")"
    fi

    # Lumaro's own steps, from its debug lines: milliseconds since main() began.
    launch_traced "$home" "$work/steps.err"
    sleep 1
    finish "$pid"
    echo "  its steps (one run, ms since main began; the icon was viewable at $ms ms from the start):"
    sed -n 's/^ *[0-9.]* start-up \([0-9.]*\) ms: \(.*\)$/    \1  \2/p' "$work/steps.err"

    echo "== start-up by the size of the saved state, medians of ${STATE_RUNS:=5} (load $(load))"
    for routes in 5 200 2000; do
        for moves in 0 2000; do
            sized=$(mktemp -d "$work/home.XXXXXX")
            "$build/bench/app_state" "$sized" "$routes" "$moves" >/dev/null
            startup_side_by_side "$sized" "$STATE_RUNS"
            awk -v a="$app" -v r="$ref" -v n="$routes" -v m="$moves" 'BEGIN {
                printf "  %4d routes, %4d moves: lumaro %4d ms, reference %4d ms, %.2fx\n", n, m, a, r, a / r }'
            if [[ -n $before ]]; then
                awk -v a="$old" -v r="$ref" 'BEGIN { printf "                          before %4d ms, %.2fx\n", a, a / r }'
            fi
            # Its steps from one run of this size, as above.
            echo "    steps: $(steps_of "$lumaro" "$sized")"
            if [[ -n $before ]]; then echo "    before's steps: $(steps_of "$before" "$sized")"; fi
        done
    done

    echo "== idle, side by side (load $(load))"
    launch "$work/ref.err" "$build/bench/tray_minimal"
    local ref_pid=$pid
    LUMARO_HOME="$home" launch "$work/app.err" "$lumaro"
    local app_pid=$pid
    idle_side_by_side reference "$ref_pid" lumaro "$app_pid"
    finish "$ref_pid"
    finish "$app_pid"
    awk -v m="${idle_rss[lumaro]}" -v r="${idle_rss[reference]}" 'BEGIN {
        printf "  lumaro resident %.1f MB, %.2fx the reference (goal: under 80 MB); wake-ups goal: under 1/s\n",
            m / 1024, m / r }'
}

# Lumaro with its debug lines on its error stream, stamped with the monotonic clock in seconds.
launch_traced() {
    local home=$1 err=$2
    shift 2
    launch "$err" env LUMARO_HOME="$home" QT_LOGGING_RULES="app.lumaro.Lumaro.app.debug=true" \
        QT_MESSAGE_PATTERN="%{time boot} %{message}" "$@" "${LUMARO_TRACED:-$lumaro}"
}

# Route extensions of the saved state: x000 to x195; every fourth (x000, x004, ...) moves on its own.
extensions() {
    local which=$1 i
    for ((i = 0; i < 196; i++)); do
        if [[ $which == all ]] || { [[ $which == ask ]] && ((i % 4 != 0)); } ||
            { [[ $which == auto ]] && ((i % 4 == 0)); }; then printf 'x%03d ' "$i"; fi
    done
}

wait_for_lines() {
    local file=$1 pattern=$2 count=$3 seconds=$4 i
    for ((i = 0; i < seconds * 20; i++)); do
        (($(grep -c -- "$pattern" "$file" || true) >= count)) && return 0
        sleep 0.05
    done
    return 1
}

part_tags() {
    local home err=$work/tags.err written=$work/tags.written
    echo "== last write to the tag on screen, $tag_files files one a second (load $(load))"
    home=$(new_home)
    launch_traced "$home" "$err"
    sleep 1
    # shellcheck disable=SC2046
    "$build/bench/app_files" "$home/Downloads" "$tag_files" 1000 $(extensions ask) >"$written"
    wait_for_lines "$err" "tag drawn for file" "$tag_files" 20 ||
        echo "  only $(grep -c 'tag drawn' "$err") of $tag_files tags were drawn"
    finish "$pid"
    # Joined by file number (drawn) and by name (arrive, in the order written): per file, Lumaro's own
    # delay, the part to the model's decision and the part from there to the screen.
    awk -v settle="$settling_ms" -v n="$tag_files" '
        FNR == NR { id[FNR - 1] = $1; at[$1] = $2; next }
        / arrive bench-/ { split($3, part, /[-.]/); arrive[part[2]] = $1 * 1000 }
        / tag drawn for file / { if (!($6 in drawn)) drawn[$6] = $1 * 1000 }
        END {
            for (i = 0; i < n; i++) {
                f = id[i]
                if ((f in drawn) && (i in arrive))
                    print drawn[f] - at[f] - settle, arrive[i] - at[f] - settle, drawn[f] - arrive[i]
            }
        }' "$written" "$err" >"$work/tags.delays"
    [[ -z ${KEEP:-} ]] || cp "$work/tags.delays" "$err" "$KEEP"/
    [[ -s $work/tags.delays ]] || { echo "  no tag was timed"; return 1; }
    summary() { cut -d' ' -f"$1" "$work/tags.delays" | sort -n | awk '{ a[NR] = $1 } END {
        printf "median %.0f ms, worst %.0f ms", a[int((NR + 1) / 2)], a[NR] }'; }
    echo "  $(wc -l <"$work/tags.delays") tags; after the $settling_ms ms of settling, Lumaro took $(summary 1) (goal: under 50 ms each)"
    echo "    to the decision (event, settling timers, reading, proposal): $(summary 2)"
    echo "    from the decision to the tag drawn: $(summary 3)"
}

# CPU time of a process in clock ticks (user and system, all threads).
cpu_ticks() { awk '{ print $14 + $15 }' /proc/"$1"/stat; }

part_tags-minute() {
    local home err=$work/minute.err before after seconds=${MINUTE_SECONDS:-60} drawn_before
    echo "== a minute of tags on screen: $minute_files waiting files, their tags counting down one after another (load $(load))"
    home=$(new_home)
    launch_traced "$home" "$err"
    sleep 2
    # shellcheck disable=SC2046
    "$build/bench/app_files" "$home/Downloads" "$minute_files" 0 $(extensions ask) >/dev/null
    wait_for_lines "$err" "tag drawn for file" 1 30 || { echo "  no tag was drawn"; finish "$pid"; return 1; }
    sleep 2 # the arrivals themselves are over
    drawn_before=$(grep -c "tag drawn for file" "$err")
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    finish "$pid"
    awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
        -v d=$(($(grep -c "tag drawn for file" "$err") - drawn_before)) 'BEGIN {
        printf "  %.2f%% of a core over %d s, %d more tags drawn meanwhile (goal: under 2%%)\n", 100 * t / hz / s, s, d }'
}

# land_within_a_second <count> <which extensions>: Lumaro started with the loop probe, then the files
# written within a second; sets the caller's home, pid, before (resident KB), start and end (the first
# and the last write), with $err and $written named by the caller.
land_within_a_second() {
    home=$(new_home)
    launch_traced "$home" "$err" LD_PRELOAD="$build/bench/libloop_probe.so"
    sleep 2
    if [[ -n ${BOARD_OPEN:-} ]]; then
        xdotool key ctrl+alt+space
        sleep 1
    fi
    before=$(rss_kb "$pid")
    # shellcheck disable=SC2046
    "$build/bench/app_files" "$home/Downloads" "$1" "$(awk -v n="$1" 'BEGIN { print 1000 / n }')" \
        $(extensions "$2") >"$written"
    start=$(head -1 "$written" | cut -d' ' -f2)
    end=$(tail -1 "$written" | cut -d' ' -f2)
}

part_burst() {
    local home err=$work/burst.err written=$work/burst.written before after start end
    echo "== $burst_files files landing in Downloads within a second (load $(load))"
    land_within_a_second "$burst_files" all
    wait_for_lines "$err" " arrive bench-" "$burst_files" 60 || true
    # The automatic moves and the save that follows them settle before memory is read.
    sleep 5
    after=$(rss_kb "$pid")
    finish "$pid"
    [[ -z ${KEEP:-} ]] || cp "$err" "$written" "$KEEP"/
    awk -v start="$start" -v end="$end" -v n="$burst_files" -v before="$before" -v after="$after" '
        / arrive bench-/ { arrived++; if ($0 !~ /→ no route$/) proposed++; last = $1 * 1000 }
        / move bench-.* automatic=true/ { moved++ }
        /^loop-probe: held / { if ($6 >= start) { h++; if ($3 > worst) { worst = $3; worstAt = $6 } } }
        END {
            printf "  written in %.0f ms; %d of %d arrived, %d with a proposal, %d moved on their own; last arrival %.0f ms after the last write\n", end - start, arrived, n, proposed, moved, last - end
            printf "  main thread held at most %.1f ms (%.0f ms after the first write); %d stretches over 20 ms (goal: none over 50 ms)\n", worst, worstAt - start, h
            printf "  resident %.1f MB before, %.1f MB after\n", before / 1024, after / 1024
        }' "$err"
    grep '^loop-probe' "$err" | awk -v s="$start" '$6 >= s { printf "    held %s ms at +%.0f ms\n", $3, $6 - s }' | sort -k2 -n -r | head -5
}

part_drop() {
    local n=${DROP_FILES:-10000} home err=$work/drop.err written=$work/drop.written before after start end
    echo "== $n files dropped into Downloads within a second, all waiting (load $(load))"
    land_within_a_second "$n" ask
    wait_for_lines "$err" " arrive bench-" "$n" 180 || true
    after=$(rss_kb "$pid")
    finish "$pid"
    [[ -z ${KEEP:-} ]] || cp "$err" "$written" "$KEEP"/
    local goal=100
    ((n > 1000)) || goal=50
    awk -v start="$start" -v end="$end" -v n="$n" -v before="$before" -v after="$after" -v goal="$goal" '
        / arrive bench-/ { listed++; last = $1 * 1000 }
        /^loop-probe: held / { if ($6 >= start) { h++; if ($3 > worst) worst = $3 } }
        END {
            printf "  written in %.0f ms; %d of %d listed, the last %.0f ms after the last write (goal: within 10000 ms)\n", end - start, listed, n, last - end
            printf "  main thread held at most %.1f ms; %d stretches over 20 ms (goal: none over %d ms)\n", worst, h, goal
            printf "  resident %.1f MB before, %.1f MB after (goal: under 100 MB)\n", before / 1024, after / 1024
        }' "$err"
}

part_memory() {
    local home err=$work/memory.err before toggled toggled_quiet after after_quiet i batch
    echo "== resident memory over $pause_toggles pause toggles and $filed_files automatic moves (load $(load))"
    home=$(new_home)
    # Ctrl+Alt+P pauses and resumes.
    python3 - "$home/.local/share/Lumaro/state.json" <<'PY'
import json, sys
path = sys.argv[1]
with open(path) as f:
    state = json.load(f)
state["settings"]["pauseShortcut"] = {"keyCode": 35, "modifiers": 6144, "key": "P"}
with open(path, "w") as f:
    json.dump(state, f)
PY
    launch_traced "$home" "$err"
    sleep "$quiet_seconds"
    before=$(rss_kb "$pid")
    batch=()
    for ((i = 0; i < 100; i++)); do batch+=(ctrl+alt+p); done
    for ((i = 0; i < pause_toggles / 100; i++)); do xdotool key --delay 4 "${batch[@]}"; done
    # An even number of toggles: watching again before the files come.
    sleep 3
    toggled=$(rss_kb "$pid")
    # What stays for the weeks after: read once the app has been quiet long enough to hand back
    # what the busy spell freed (between one and two spells of 5 s after the last change).
    sleep "$quiet_seconds"
    toggled_quiet=$(rss_kb "$pid")
    # shellcheck disable=SC2046
    "$build/bench/app_files" "$home/Downloads" "$filed_files" 10 $(extensions auto) >"$work/memory.written"
    wait_for_lines "$err" "automatic=true" "$filed_files" 120 ||
        echo "  only $(grep -c 'automatic=true' "$err") of $filed_files files were moved"
    sleep 5
    after=$(rss_kb "$pid")
    sleep "$quiet_seconds"
    after_quiet=$(rss_kb "$pid")
    finish "$pid"
    awk -v a="$before" -v b="$toggled" -v bq="$toggled_quiet" -v c="$after" -v cq="$after_quiet" \
        -v t="$pause_toggles" -v n="$filed_files" 'BEGIN {
        printf "  resident %.1f MB at rest, once started and quiet\n", a / 1024
        printf "  after %d pause toggles: %.1f MB right after (%+.1f MB), %.1f MB once quiet (%+.1f MB)\n", t, b / 1024, (b - a) / 1024, bq / 1024, (bq - a) / 1024
        printf "  after %d automatic moves: %.1f MB right after (%+.1f MB), %.1f MB once quiet (%+.1f MB, %.1f KB a file)\n", n, c / 1024, (c - bq) / 1024, cq / 1024, (cq - bq) / 1024, (cq - bq) / n }'
}

if (($# > 0)) && [[ $1 == -- ]]; then
    shift
    launch "$work/own.err" "$@"
    echo "== $(basename "$1"): start-up to the tray icon $ms ms"
    idle_side_by_side "$(basename "$1")" "$pid"
    exit
fi
parts=("$@")
((${#parts[@]})) || parts=(startup tags burst)
for part in "${parts[@]}"; do
    case $part in
    startup | tags | tags-minute | burst | drop | memory) "part_$part" ;;
    *) echo "app: no part named $part (startup, tags, tags-minute, burst, drop, memory)" >&2; exit 2 ;;
    esac
done
