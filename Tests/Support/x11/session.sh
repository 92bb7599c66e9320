# Shared by the scenario scripts that try the real program as a person would: a virtual screen of
# its own, a window manager, optionally a compositor and a tray host, a terminal that holds the
# keyboard, and Lumaro in a temporary home. Source it from bash; every helper fails loudly.
#
#   . "$LUMARO_SOURCE/Tests/Support/x11/session.sh"
#   x11_start --tray            # or --compositor, --size 2560x800, --no-terminal
#   lumaro_start                # the program named by $LUMARO_PROGRAM, home $LUMARO_HOME_DIR
#   wait_until 10 test -f "$LUMARO_HOME_DIR/Documents/a.pdf"
#   x11_shot step-1
#
# Tools missing: the script exits 77, which CTest reports as skipped.

set -uo pipefail

X11_SKIP=77
x11_pids=()
X11_SHOTS="${LUMARO_X11_SHOTS:-${TMPDIR:-/tmp}/lumaro-x11-shots}/${X11_NAME:-$(basename "$0" .sh)}"

x11_require() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is missing" >&2; exit "$X11_SKIP"; }
    done
}

fail() {
    echo "FAILED: $*" >&2
    x11_shot failure >/dev/null 2>&1 || true
    if [ -n "${LUMARO_LOG_FILE:-}" ] && [ -f "$LUMARO_LOG_FILE" ]; then
        echo "--- Lumaro's log:" >&2
        tail -n 40 "$LUMARO_LOG_FILE" >&2
    fi
    if [ -n "${LUMARO_OUT_FILE:-}" ] && [ -f "$LUMARO_OUT_FILE" ]; then
        echo "--- Lumaro's output:" >&2
        tail -n 40 "$LUMARO_OUT_FILE" >&2
    fi
    exit 1
}

step() { echo "== $*"; }

# Polls a command every tenth of a second until it succeeds or the seconds run out.
wait_until() {
    local seconds="$1"
    shift
    local rounds=$((seconds * 10)) i
    for ((i = 0; i < rounds; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    "$@" >/dev/null 2>&1
}

x11_cleanup() {
    local pid
    for ((i = ${#x11_pids[@]} - 1; i >= 0; i--)); do
        pid="${x11_pids[$i]}"
        kill -TERM "$pid" 2>/dev/null
    done
    for pid in "${x11_pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    [ -n "${X11_TMP:-}" ] && rm -rf "$X11_TMP"
}
trap x11_cleanup EXIT

# x11_start [--size WxH] [--tray] [--compositor] [--no-terminal]
x11_start() {
    local size=1280x800 tray=0 compositor=0 terminal=1
    while [ $# -gt 0 ]; do
        case "$1" in
            --size) size="$2"; shift ;;
            --tray) tray=1 ;;
            --compositor) compositor=1 ;;
            --no-terminal) terminal=0 ;;
            *) fail "x11_start: unknown option $1" ;;
        esac
        shift
    done
    x11_require Xvfb openbox xdotool xwininfo import
    [ "$tray" = 1 ] && x11_require trayer
    [ "$compositor" = 1 ] && x11_require xcompmgr
    [ "$terminal" = 1 ] && x11_require xterm

    X11_TMP=$(mktemp -d "${TMPDIR:-/tmp}/lumaro-x11.XXXXXX")
    mkdir -p "$X11_SHOTS"
    # The server picks a free display and writes its number once it accepts clients.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp +extension RANDR \
        3>"$X11_TMP/display" >"$X11_TMP/xvfb.log" 2>&1 &
    x11_pids+=($!)
    wait_until 10 test -s "$X11_TMP/display" || fail "the virtual screen did not start"
    export DISPLAY=":$(head -n 1 "$X11_TMP/display")"
    unset WAYLAND_DISPLAY

    openbox --sm-disable >/dev/null 2>&1 &
    x11_pids+=($!)
    wait_until 10 xprop -root _NET_SUPPORTING_WM_CHECK || fail "the window manager did not start"
    if [ "$compositor" = 1 ]; then
        xcompmgr >/dev/null 2>&1 &
        x11_pids+=($!)
    fi
    if [ "$tray" = 1 ]; then
        trayer --edge top --align right --widthtype pixel --width 160 --heighttype pixel --height 28 \
            --SetDockType true --expand false >/dev/null 2>&1 &
        x11_pids+=($!)
        wait_until 10 sh -c 'xwininfo -root -tree | grep -q "\"panel\""' || fail "the tray host did not start"
    fi
    if [ "$terminal" = 1 ]; then
        xterm -title terminal -geometry 90x24+40+80 -e sh -c 'while :; do sleep 60; done' &
        x11_pids+=($!)
        wait_until 10 xdotool search --name '^terminal$' || fail "the terminal did not open"
        X11_TERMINAL=$(xdotool search --name '^terminal$' | head -n 1)
        x11_focus_terminal
    fi
}

x11_focus_terminal() {
    xdotool windowactivate --sync "$X11_TERMINAL" >/dev/null 2>&1 || xdotool windowfocus --sync "$X11_TERMINAL"
}

# The window that has the keyboard focus, and whether it is the terminal.
x11_focused() { xdotool getwindowfocus 2>/dev/null; }
x11_terminal_has_focus() { [ "$(x11_focused)" = "$X11_TERMINAL" ]; }

# The visible window with this exact title: "Lumaro Tags", "Lumaro Board", "Lumaro Settings"...
x11_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
x11_has_window() { [ -n "$(x11_window "$1")" ]; }

# Prints "x y width height" of a window, in root coordinates.
x11_geometry() {
    local info
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
         /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}' <<<"$info"
}

x11_shot() {
    mkdir -p "$X11_SHOTS"
    import -display "$DISPLAY" -window root "$X11_SHOTS/$1.png" 2>/dev/null
    echo "screenshot: $X11_SHOTS/$1.png"
}

# Clicks at root coordinates with the left button (or the button given third).
x11_click() { xdotool mousemove --sync "$1" "$2" click "${3:-1}"; }

# The colour of one screen pixel as "r,g,b" (0-255).
x11_pixel() {
    import -display "$DISPLAY" -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
        sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

# A temporary home with the usual folders; LUMARO_HOME_DIR names it.
lumaro_home() {
    LUMARO_HOME_DIR="$X11_TMP/home"
    mkdir -p "$LUMARO_HOME_DIR"/{Downloads,Desktop,Documents,Pictures}
    LUMARO_DATA_DIR="$LUMARO_HOME_DIR/.local/share/Lumaro"
    LUMARO_STATE_FILE="$LUMARO_DATA_DIR/state.json"
    LUMARO_LOG_FILE="$X11_TMP/lumaro.log"
    LUMARO_OUT_FILE="$X11_TMP/lumaro.out"
}

# Starts the program (extra arguments passed on) in the temporary home; LUMARO_PID names it.
lumaro_start() {
    [ -n "${LUMARO_HOME_DIR:-}" ] || lumaro_home
    [ -x "${LUMARO_PROGRAM:-}" ] || fail "LUMARO_PROGRAM does not name the program"
    LUMARO_HOME="$LUMARO_HOME_DIR" LUMARO_LOG="$LUMARO_LOG_FILE" QT_QPA_PLATFORM=xcb \
        "$LUMARO_PROGRAM" "$@" >>"$LUMARO_OUT_FILE" 2>&1 &
    LUMARO_PID=$!
    x11_pids+=("$LUMARO_PID")
    wait_until 15 lumaro_ready || fail "Lumaro did not come up"
}

# Up: the board shows (first start, files waiting) or watching has started.
lumaro_ready() { x11_has_window "Lumaro Board" || lumaro_log_has "started home="; }

# Quits the program the way a logout does and checks that it ended cleanly.
lumaro_stop() {
    kill -TERM "$LUMARO_PID" 2>/dev/null
    local status
    wait "$LUMARO_PID"
    status=$?
    [ "$status" = 0 ] || fail "Lumaro ended with status $status"
}

lumaro_log_has() { grep -qF -- "$1" "$LUMARO_LOG_FILE" 2>/dev/null; }

# Writes a saved state that is already welcomed and watches Downloads and Desktop, with the
# routes given as JSON objects (matcher, target, mode; the rest is filled in), e.g.
#   lumaro_write_state '{"matcher": {"ext": {"_0": "pdf"}}, "target": {"folder": {"_0": "'"$d"'"}}, "mode": "auto"}'
lumaro_write_state() {
    x11_require python3
    [ -n "${LUMARO_HOME_DIR:-}" ] || lumaro_home
    mkdir -p "$LUMARO_DATA_DIR"
    chmod 700 "$LUMARO_DATA_DIR"
    python3 - "$LUMARO_HOME_DIR" "$LUMARO_STATE_FILE" "$@" <<'PY'
import json, sys, uuid
home, path, routes = sys.argv[1], sys.argv[2], [json.loads(r) for r in sys.argv[3:]]
for route in routes:
    route.setdefault("builtIn", False)
    route.setdefault("corrections", 0)
    route.setdefault("createdAt", "2026-01-01T08:00:00Z")
    route.setdefault("id", str(uuid.uuid4()).upper())
    route.setdefault("mode", "ask")
    route.setdefault("uses", 0)
state = {
    "schema": 1, "welcomed": True, "history": [], "held": [], "routes": routes,
    "settings": {
        "announceAutomatic": True, "boardPosition": {"edge": "bottom", "offset": 0.5},
        "clashes": "keepBoth", "ignore": [], "pausedFolders": [], "readScreenshotText": False,
        "renameScreenshots": True, "screenshotFolder": home + "/Pictures/Screenshots",
        "screenshotsOnly": [home + "/Desktop"], "showTags": True, "tagSeconds": 9.0,
        "watched": [home + "/Downloads", home + "/Desktop"],
    },
}
with open(path, "w") as f:
    json.dump(state, f)
PY
    chmod 600 "$LUMARO_STATE_FILE"
}

# --- Reading the screen, the tray icon and a second drive (acceptance scenarios) ---

# Prints "x y w h text" in root coordinates for each line of words read on screen inside the region
# "x y w h" (the whole screen when none is given), or read in a screenshot of the whole screen taken
# earlier (x11_shot's PNG). The region is enlarged before reading, since menu and tag type is small.
x11_read_lines() {
    x11_require tesseract python3
    local region="${1:-}" shot="${2:-}" crop=""
    [ -n "$region" ] && crop="-crop $(awk '{print $3 "x" $4 "+" $1 "+" $2}' <<<"$region")"
    local picture="$X11_TMP/read-$$.png"
    # A white frame: text near the edge of a grey desktop is read far more reliably.
    local frame="-bordercolor white -border 20"
    if [ -z "$shot" ]; then
        shot="$X11_TMP/screen-$$.png"
        import -display "$DISPLAY" -window root "$shot" 2>/dev/null || return 1
    fi
    # shellcheck disable=SC2086
    convert "$shot" $crop +repage -resize 300% -colorspace Gray $frame "$picture" 2>/dev/null || return 1
    OMP_THREAD_LIMIT=1 tesseract "$picture" - --psm 11 tsv 2>/dev/null | python3 -c '
import signal, sys
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
ox, oy = (int(v) for v in sys.argv[1:3])
lines = {}
for row in sys.stdin.read().splitlines()[1:]:
    cells = row.split("\t")
    if len(cells) < 12 or not cells[11].strip():
        continue
    key = tuple(cells[1:5])
    left, top, width, height = (int(v) for v in cells[6:10])
    left, top = left - 20, top - 20
    lines.setdefault(key, []).append((left, top, width, height, cells[11].strip()))
for words in lines.values():
    x0 = min(w[0] for w in words); y0 = min(w[1] for w in words)
    x1 = max(w[0] + w[2] for w in words); y1 = max(w[1] + w[3] for w in words)
    text = " ".join(w[4] for w in words)
    print(ox + x0 // 3, oy + y0 // 3, (x1 - x0) // 3, (y1 - y0) // 3, text)
' $(awk '{print $1+0, $2+0}' <<<"${region:-0 0}")
    rm -f "$picture" "$X11_TMP/screen-$$.png"
}

# Prints "x y" of the middle of the first words read on screen that hold `text` (exact words, case
# kept), in the optional region (of the optional screenshot, as x11_read_lines); fails when none do.
x11_find_text() { x11_read_lines "${2:-}" "${3:-}" | x11_text_in_lines "$1"; }

# The same for lines x11_read_lines printed earlier, given on standard input.
x11_text_in_lines() {
    python3 -c '
import sys
wanted = sys.argv[1]
lines = [line.rstrip("\n").split(" ", 4) for line in sys.stdin if line.count(" ") >= 4]
# A line that is just the text comes first ("Pause" before "Pause Folder").
lines.sort(key=lambda line: line[4] != wanted)
for x, y, w, h, text in lines:
    words = text.split(" ")
    for i in range(len(words)):
        if " ".join(words[i:i + len(wanted.split(" "))]) == wanted:
            # The line box is shared; aim at the words by their share of the characters.
            before = len(" ".join(words[:i])) + (1 if i else 0)
            share = len(wanted) / max(1, len(text))
            start = int(x) + int(int(w) * before / max(1, len(text)))
            print(start + int(int(w) * share / 2), int(y) + int(h) // 2)
            sys.exit(0)
sys.exit(1)
' "$1"
}

# Clicks the middle of the first words read on screen that hold `text`, waiting up to `seconds`
# for them to show: x11_click_text "For 1 Hour" [region] [seconds].
x11_click_text() {
    local text="$1" region="${2:-}" seconds="${3:-5}" at="" i
    for ((i = 0; i < seconds * 2; i++)); do
        at=$(x11_find_text "$text" "$region") && break
        sleep 0.5
    done
    [ -n "$at" ] || return 1
    # shellcheck disable=SC2086
    xdotool mousemove --sync $at sleep 0.15 click 1
}

# The window of Lumaro's icon in the tray host's panel (started with x11_start --tray).
x11_tray_icon() {
    local panel
    panel=$(xwininfo -root -tree 2>/dev/null | awk '/"panel"/ {print $1; exit}')
    [ -n "$panel" ] || return 1
    xwininfo -id "$panel" -tree 2>/dev/null | awk 'tolower($0) ~ /lumaro/ {print $1; exit}' | grep .
}

# Clicks the middle of the tray icon with the given button (1 by default).
x11_click_tray_icon() {
    local icon
    icon=$(x11_tray_icon) || return 1
    read -r x y w h < <(x11_geometry "$icon")
    x11_click $((x + w / 2)) $((y + h / 2)) "${1:-1}"
}

# Runs the script again in a mount namespace of its own (as root, where unshare exists), so that
# the drives it mounts vanish with it even when it is killed outright (a CTest time-out). Call it
# first thing, before x11_start.
x11_own_mounts() {
    [ -z "${X11_OWN_MOUNTS:-}" ] || return 0
    [ "$(id -u)" = 0 ] && command -v unshare >/dev/null 2>&1 || return 0
    unshare --mount --propagation private true 2>/dev/null || return 0
    X11_OWN_MOUNTS=1 exec unshare --mount --propagation private bash "$0" "$@"
}

# Mounts a fresh file system of its own (tmpfs, at most `size`) at `folder`, so moves into it copy
# across drives; exits 77 (skipped) where no file system can be mounted. It is let go at the end.
x11_drives=()
x11_mount_other_drive() {
    local folder="$1" size="${2:-256m}"
    mkdir -p "$folder"
    if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o "size=$size,mode=0755" lumaro-test "$folder" 2>/dev/null; then
        echo "skipped: no second drive can be mounted here (needs root)" >&2
        exit "$X11_SKIP"
    fi
    x11_drives+=("$folder")
    # Lazily, before the temporary folder goes: the program may still hold the drive a moment.
    trap 'for drive in "${x11_drives[@]}"; do umount -l "$drive" 2>/dev/null; done; x11_cleanup' EXIT
    # A test stopped from outside (a time-out) goes the same way, so no mount outlives it.
    trap 'exit 143' TERM
    trap 'exit 130' INT
    [ "$(stat -c %d "$folder")" != "$(stat -c %d "$(dirname "$folder")")" ] || fail "$folder is no other drive"
}

# Files Lumaro's copies leave while they run: hidden temporaries and placeholders, in `folder`.
lumaro_temporaries() { find "$1" -name '.lumaro-*' 2>/dev/null; }

# The crash journal holds no unfinished move (absent or an empty list).
lumaro_journal_empty() {
    local journal="$LUMARO_DATA_DIR/inflight.json"
    [ ! -e "$journal" ] || python3 -c 'import json, sys; sys.exit(0 if json.load(open(sys.argv[1])) == [] else 1)' "$journal"
}

# Slows the copies of the running program down, as a slow drive would: every chunk a copy moves
# (copy_file_range, else pwrite) waits `ms` milliseconds more (8 times less for the smaller pwrite
# chunks). Copies still move every byte; they just last long enough to be watched and stopped.
lumaro_slow_copies() {
    x11_require strace
    local ms="${1:-60}"
    strace -f -qq -o /dev/null -p "$LUMARO_PID" -e trace=copy_file_range,pwrite64 \
        -e inject=copy_file_range:delay_exit=$((ms * 1000)) -e inject=pwrite64:delay_exit=$((ms * 125)) 2>/dev/null &
    x11_pids+=($!)
    wait_until 10 grep -Eq '^TracerPid:[[:space:]]*[1-9]' "/proc/$LUMARO_PID/status" ||
        fail "the copies could not be slowed down"
}

# The menus of the program open on screen (popup windows named "Lumaro", the tray icon left out),
# each as "id x y w h", the last opened last.
x11_menus() {
    local icon window
    icon=$(x11_tray_icon 2>/dev/null | xargs printf '%d\n' 2>/dev/null)
    for window in $(xdotool search --onlyvisible --class '^lumaro$' 2>/dev/null); do
        [ "$window" = "$icon" ] && continue
        [ "$(xdotool getwindowname "$window" 2>/dev/null)" = Lumaro ] || continue
        echo "$window $(x11_geometry "$window")"
    done
}

# Clicks the item `title` in an open menu of the program: the first (level 1, by default), or the
# submenu opened from it (level 2), waiting up to 5 seconds for that menu to show.
x11_click_menu_item() {
    local title="$1" level="${2:-1}" menu="" i
    for ((i = 0; i < 50; i++)); do
        menu=$(x11_menus | sed -n "${level}p")
        [ -n "$menu" ] && break
        sleep 0.1
    done
    [ -n "$menu" ] || return 1
    x11_click_text "$title" "$(cut -d' ' -f2- <<<"$menu")"
}
