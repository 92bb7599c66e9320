#!/usr/bin/env bash
# Start-up to the tray icon, memory and wake-ups of a tray program, under a virtual X screen with a
# window manager and a tray host. With no arguments it measures the minimal Qt tray program and, once
# it is built, Lumaro started from a saved state of 200 routes and 2,000 moves, side by side:
#   bench/app.sh                    reference and Lumaro (bench/run app does the same)
#   bench/app.sh <command> [args]   one command of your own
#   RUNS=5 IDLE_SECONDS=60          start-ups timed per program; length of the idle spell
# Figures: the median time from starting the process to its icon sitting mapped in the tray; resident
# memory (VmRSS) after the idle spell; wake-ups per second during it (context switches of all its
# threads, voluntary and not, from /proc).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${RUNS:-5}
idle=${IDLE_SECONDS:-60}
build=build/release

if [[ -z "${BENCH_APP_INNER:-}" ]]; then
    for tool in xvfb-run xwininfo xdotool trayer openbox; do
        command -v "$tool" >/dev/null || { echo "app: $tool is missing (scripts/setup installs it)"; exit 1; }
    done
    if (($# == 0)); then
        cmake --build --preset release --target tray_minimal app_state >/dev/null
    fi
    bus=()
    command -v dbus-run-session >/dev/null && bus=(dbus-run-session --)
    export BENCH_APP_INNER=1
    exec xvfb-run -a -s "-screen 0 1280x800x24" "${bus[@]}" "$0" "$@"
fi

export QT_QPA_PLATFORM=xcb
unset LUMARO_DEMO LUMARO_LOG LUMARO_PANEL_SNAPSHOT
helpers=()
cleanup() { for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT

openbox >/dev/null 2>&1 &
helpers+=($!)
trayer --edge top --align right --widthtype request --height 24 --SetDockType true >/dev/null 2>&1 &
helpers+=($!)
for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -q '("panel" "trayer")' && break
    sleep 0.05
done

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The icon of process $1 is shown when one of its windows sits inside the tray host's panel, mapped.
icon_shown() {
    local pid=$1 ids tree id
    ids=$(xdotool search --pid "$pid" 2>/dev/null) || return 1
    tree=$(xwininfo -root -tree 2>/dev/null | awk '
        /\("panel" "trayer"\)/ { depth = match($0, /[^ ]/); inside = 1; next }
        inside { if (match($0, /[^ ]/) <= depth) inside = 0; else print $1 }')
    for id in $ids; do
        if grep -qix "$(printf '0x%x' "$id")" <<<"$tree" &&
            xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable'; then
            return 0
        fi
    done
    return 1
}

# Starts "$@" and waits for its icon: sets $started (its pid, left running) and $elapsed (milliseconds).
start_and_wait() {
    local t0 deadline
    t0=$(now_ms)
    "$@" >/dev/null 2>&1 &
    started=$!
    deadline=$((t0 + 20000))
    until icon_shown "$started"; do
        kill -0 "$started" 2>/dev/null || { echo "app: $1 ended before its tray icon was shown" >&2; return 1; }
        (($(now_ms) < deadline)) || { echo "app: no tray icon from $1 within 20 s" >&2; return 1; }
        sleep 0.005
    done
    elapsed=$(($(now_ms) - t0))
}

stop() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n + 0 }'
}

# measure <label> <command...>: prints "<label> <median ms> <rss kB> <wake-ups/s>"
measure() {
    local label=$1 times=() ms pid before after rss i
    shift
    for ((i = 0; i < runs; i++)); do
        start_and_wait "$@" || return 1
        stop "$started"
        times+=("$elapsed")
    done
    ms=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
    start_and_wait "$@" || return 1
    pid=$started
    sleep 2 # let start-up work settle before the idle spell
    before=$(switches "$pid")
    sleep "$idle"
    after=$(switches "$pid")
    rss=$(awk '/^VmRSS/ { print $2 }' /proc/"$pid"/status)
    stop "$pid"
    printf '%-14s start-up to tray icon %5d ms (median of %d: %s)   RSS after %ds idle %7d kB   wake-ups %.2f/s\n' \
        "$label" "$ms" "$runs" "${times[*]}" "$idle" "$rss" "$(awk -v d=$((after - before)) -v s="$idle" 'BEGIN { print d / s }')"
    results+=("$label $ms $rss")
}

results=()
if (($# > 0)); then
    measure "$(basename "$1")" "$@"
    exit
fi

measure reference "$root/$build/bench/tray_minimal"
lumaro=$root/$build/Sources/Lumaro/lumaro
if [[ ! -x $lumaro ]]; then
    echo "app: Lumaro is not built yet ($lumaro); only the reference was measured."
    exit 0
fi
home=$(mktemp -d "$root/$build/bench-run/app-home.XXXXXX")
"$root/$build/bench/app_state" "$home" >/dev/null
measure lumaro env LUMARO_HOME="$home" "$lumaro"
rm -rf "$home"
read -r _ ref_ms ref_rss <<<"${results[0]}"
read -r _ app_ms app_rss <<<"${results[1]}"
awk -v a="$app_ms" -v r="$ref_ms" -v m="$app_rss" 'BEGIN {
    printf "lumaro/reference start-up %.2fx (goal: at most 1.5x); Lumaro resident %.1f MB (goal: under 80 MB)\n", a / r, m / 1024 }'
