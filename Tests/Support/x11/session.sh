# Shared by the scenario scripts that try the real program as a person would: a virtual screen of
# its own, a window manager, optionally a compositor and a tray host, a terminal that holds the
# keyboard, and Lumaro in a temporary home. Source it from bash; every helper fails loudly.
#
#   . "$LUMARO_SOURCE/Tests/Support/x11/session.sh"
#   x11_start --tray            # or --compositor, --size 2560x800, --no-terminal, --wm-config rc.xml
#   lumaro_start                # the program named by $LUMARO_PROGRAM, home $LUMARO_HOME_DIR
#   wait_until 10 test -f "$LUMARO_HOME_DIR/Documents/a.pdf"
#   x11_shot step-1
#
# Tools missing: the script exits 77, which CTest reports as skipped.
#
# LUMARO_X11_DESKTOP=xfce runs the same steps on Xfce's window manager (xfwm4) with its panel, whose
# status tray takes the icon over D-Bus (StatusNotifierItem) instead of openbox with trayer (XEmbed).

# No pipefail: "… | grep -q" would fail at random when grep stops reading before the writer ends.
set -u

X11_SKIP=77
x11_pids=()
X11_DESKTOP="${LUMARO_X11_DESKTOP:-openbox}"
X11_SHOTS="${LUMARO_X11_SHOTS:-${TMPDIR:-/tmp}/lumaro-x11-shots}/${X11_NAME:-$(basename "$0" .sh)}"
[ "$X11_DESKTOP" = openbox ] || X11_SHOTS="$X11_SHOTS-$X11_DESKTOP"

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

# The time of day on each step: a slow or failed run shows where its time went.
step() { echo "== $(date +%T) $*"; }

# Polls a command every tenth of a second until it succeeds or the seconds run out (by the clock).
# The seconds are what an idle machine needs with room to spare; they stretch X11_PATIENCE times
# (3 unless set), so that a machine busy with other work fails no step that is merely slow. A wait
# that succeeds returns at once, so the stretch costs nothing unless something is wrong.
X11_PATIENCE="${X11_PATIENCE:-3}"
wait_until() {
    local deadline=$((SECONDS + $1 * X11_PATIENCE))
    shift
    while ((SECONDS < deadline)); do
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

# x11_start [--size WxH] [--tray] [--compositor] [--no-terminal] [--wm-config rc.xml] [--two-monitors]
# LUMARO_X11_DESKTOP=xfce starts the Xfce window manager (and panel) instead of openbox (see above).
# --two-monitors: a real X server (Xorg with the dummy video driver) with two 1280×800 monitors side
# by side, as RandR reports them, instead of the virtual screen.
x11_start() {
    local size=1280x800 tray=0 compositor=0 terminal=1 wm_config= monitors=1
    while [ $# -gt 0 ]; do
        case "$1" in
            --two-monitors) monitors=2 ;;
            --size) size="$2"; shift ;;
            --tray) tray=1 ;;
            --compositor) compositor=1 ;;
            --no-terminal) terminal=0 ;;
            --wm-config) wm_config="$2"; shift ;;
            *) fail "x11_start: unknown option $1" ;;
        esac
        shift
    done
    x11_require Xvfb xdotool xwininfo import
    case "$X11_DESKTOP" in
        openbox)
            x11_require openbox
            [ "$tray" = 1 ] && x11_require trayer
            [ "$compositor" = 1 ] && x11_require xcompmgr
            ;;
        xfce)
            x11_require xfwm4 xfce4-panel dbus-daemon dbus-send
            [ "$compositor" = 1 ] && x11_require xcompmgr
            ;;
        *) fail "x11_start: no desktop called $X11_DESKTOP" ;;
    esac
    [ "$terminal" = 1 ] && x11_require xterm

    X11_TMP=$(mktemp -d "${TMPDIR:-/tmp}/lumaro-x11.XXXXXX")
    mkdir -p "$X11_SHOTS"
    if [ "$monitors" = 2 ]; then
        x11_start_two_monitors
    else
        # The server picks a free display and writes its number once it accepts clients.
        Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp +extension RANDR \
            3>"$X11_TMP/display" >"$X11_TMP/xvfb.log" 2>&1 &
        x11_pids+=($!)
        wait_until 30 test -s "$X11_TMP/display" || fail "the virtual screen did not start"
        export DISPLAY=":$(head -n 1 "$X11_TMP/display")"
    fi
    unset WAYLAND_DISPLAY

    if [ "$X11_DESKTOP" = xfce ]; then
        [ -z "$wm_config" ] || echo "x11_start: the openbox settings $wm_config do not apply to xfwm4" >&2
        x11_start_xfce "$tray" "$compositor" "$terminal"
        return
    fi
    openbox --sm-disable ${wm_config:+--config-file "$wm_config"} >"$X11_TMP/wm.log" 2>&1 &
    X11_WM_PID=$!
    x11_pids+=($!)
    x11_start_compositor "$compositor"
    [ "$tray" = 1 ] && x11_start_trayer
    x11_start_terminal "$terminal"
}

# trayer, until its panel window shows. On a loaded machine it has been seen to exit before making
# its panel: then it is started again (three tries), and what it said is shown if it never comes up.
x11_start_trayer() {
    local try pid
    for try in 1 2 3; do
        trayer --edge top --align right --widthtype pixel --width 160 --heighttype pixel --height 28 \
            --SetDockType true --expand false >>"$X11_TMP/trayer.log" 2>&1 &
        pid=$!
        x11_pids+=("$pid")
        wait_until 30 x11_trayer_up "$pid"
        xwininfo -root -tree 2>/dev/null | grep -q '"panel"' && return 0
        kill -0 "$pid" 2>/dev/null && break
        echo "x11_start: trayer exited before its panel showed (try $try)" >&2
    done
    tail -n 20 "$X11_TMP/trayer.log" >&2
    fail "the tray host did not start"
}

# The panel is up, or the trayer started as $1 has gone.
x11_trayer_up() {
    xwininfo -root -tree 2>/dev/null | grep -q '"panel"' || ! kill -0 "$1" 2>/dev/null
}

# The window manager has taken the screen: it names its check window on the root (xprop succeeds
# whether or not the property is there). Windows mapped before that may be left unmanaged.
x11_wm_up() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# Once the window manager is up: xcompmgr, when asked for ("1").
x11_start_compositor() {
    wait_until 30 x11_wm_up || fail "the window manager did not start"
    if [ "$1" = 1 ]; then
        xcompmgr >/dev/null 2>&1 &
        x11_pids+=($!)
    fi
}

# The window manager manages window $1: it has set the window's WM_STATE.
x11_managed() {
    xprop -id "$1" WM_STATE 2>/dev/null | grep -q "window state"
}

# What the window manager is doing: its process, its check window and what it logged.
x11_wm_report() {
    {
        ps -o pid,stat,wchan:24,etime,time,args -p "${X11_WM_PID:-0}" || echo "the window manager has gone"
        xprop -root _NET_SUPPORTING_WM_CHECK
        xwininfo -id "$X11_TERMINAL" | grep -E 'Map State|Override'
        tail -n 20 "$X11_TMP/wm.log" "$X11_TMP/xfwm4.log"
    } 2>&1 | sed 's/^/  /' >&2
}

x11_start_terminal() {
    if [ "$1" = 1 ]; then
        xterm -title terminal -geometry 90x24+40+80 -e sh -c 'while :; do sleep 60; done' &
        x11_pids+=($!)
        wait_until 30 xdotool search --name '^terminal$' || fail "the terminal did not open"
        X11_TERMINAL=$(xdotool search --name '^terminal$' | head -n 1)
        wait_until 10 x11_viewable "$X11_TERMINAL"
        # The window manager has taken it (framed it, and will pass focus on a click): a scenario that
        # clicks elsewhere needs that, and a loaded machine has been seen to start one without it.
        wait_until 30 x11_managed "$X11_TERMINAL" || {
            x11_wm_report
            fail "the window manager did not take the terminal"
        }
        x11_focus_terminal
    fi
}

# Xfce: xfwm4 (with xcompmgr for --compositor) and, for --tray, xfce4-panel along the top with
# nothing but its status tray. The panel, its settings daemon and Lumaro share a session bus of the
# screen's own; the panel's settings live in the temporary folder, as the bus daemon starts the
# settings daemon with its own environment.
x11_start_xfce() {
    local tray="$1" compositor="$2" config="$X11_TMP/xfce-config"
    mkdir -p "$config/xfce4/xfconf/xfce-perchannel-xml"
    cat >"$config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
      <property name="icon-size" type="uint" value="22"/>
    </property>
  </property>
</channel>
XML
    XDG_CONFIG_HOME="$config" XDG_CACHE_HOME="$X11_TMP/xfce-cache" x11_session_bus
    xfwm4 --compositor=off >"$X11_TMP/xfwm4.log" 2>&1 &
    X11_WM_PID=$!
    x11_pids+=($!)
    # The same compositor as on openbox: xfwm4's own paints the desktop black, next to which text
    # read off the screen came out garbled; this one leaves it grey.
    x11_start_compositor "$compositor"
    if [ "$tray" = 1 ]; then
        XDG_CONFIG_HOME="$config" XDG_CACHE_HOME="$X11_TMP/xfce-cache" xfce4-panel >"$X11_TMP/panel.log" 2>&1 &
        x11_pids+=($!)
        wait_until 30 x11_sni_watcher || fail "the panel's status tray did not start"
    fi
    x11_start_terminal "${3:-1}"
}

# The panel's status tray is up: it owns the StatusNotifierItem watcher's name on the session bus.
x11_sni_watcher() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher 2>/dev/null | grep -q 'boolean true'
}

# The icons registered with the watcher, one a line (bus name and object path).
x11_sni_items() {
    dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
        string:RegisteredStatusNotifierItems 2>/dev/null | sed -n 's/^ *string "\(.*\)"$/\1/p'
}

# Xorg on a free display with the dummy driver: one 2560×800 frame buffer shown by two outputs of
# 1280×800, DUMMY0 on the left and DUMMY1 on its right, so RandR (and Qt) see two monitors.
x11_start_two_monitors() {
    x11_require Xorg xrandr
    [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] || { echo "skipped: the dummy video driver is missing" >&2; exit "$X11_SKIP"; }
    cat >"$X11_TMP/xorg.conf" <<'CONF'
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 65536
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
    Modeline "1280x800" 83.50 1280 1352 1480 1680 800 803 809 831 -hsync +vsync
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 2560 800
        Modes "1280x800"
    EndSubSection
EndSection
CONF
    # The test's own server: its own configuration only, its log in the test's folder, no VT.
    Xorg -displayfd 3 -config "$X11_TMP/xorg.conf" -configdir "$X11_TMP/no-conf.d" -noreset -nolisten tcp \
        -novtswitch -sharevts -logfile "$X11_TMP/xorg.log" 3>"$X11_TMP/display" >"$X11_TMP/xorg.out" 2>&1 &
    x11_pids+=($!)
    wait_until 20 test -s "$X11_TMP/display" || { cat "$X11_TMP/xorg.out" >&2; fail "Xorg did not start"; }
    export DISPLAY=":$(head -n 1 "$X11_TMP/display")"
    xrandr --addmode DUMMY1 1280x800 || fail "the second output takes no mode"
    xrandr --output DUMMY0 --mode 1280x800 --pos 0x0 --primary --output DUMMY1 --mode 1280x800 --right-of DUMMY0 ||
        fail "the two monitors could not be set side by side"
    two_monitors() { [ "$(xrandr --listmonitors | head -n 1)" = "Monitors: 2" ]; }
    wait_until 10 two_monitors || fail "RandR does not see two monitors: $(xrandr --listmonitors)"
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
    # xwininfo without a window waits for a click.
    [ -n "${1:-}" ] || return 1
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
    LUMARO_STARTS_BEFORE=$(grep -cF -- "started home=" "$LUMARO_LOG_FILE" 2>/dev/null)
    LUMARO_HOME="$LUMARO_HOME_DIR" LUMARO_LOG="$LUMARO_LOG_FILE" QT_QPA_PLATFORM=xcb \
        "$LUMARO_PROGRAM" "$@" >>"$LUMARO_OUT_FILE" 2>&1 &
    LUMARO_PID=$!
    x11_pids+=("$LUMARO_PID")
    wait_until 15 lumaro_ready || fail "Lumaro did not come up"
}

# Up: the board shows (first start, files waiting) or watching has started.
lumaro_ready() {
    x11_has_window "Lumaro Board" ||
        [ "$(grep -cF -- "started home=" "$LUMARO_LOG_FILE" 2>/dev/null)" -gt "${LUMARO_STARTS_BEFORE:-0}" ]
}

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

# --- Tag panel and global keys ---

# Merges JSON into the saved state's settings, e.g. lumaro_set_settings '{"tagSeconds": 60}'.
# Call it after lumaro_write_state and before lumaro_start.
lumaro_set_settings() {
    x11_require python3
    python3 - "$LUMARO_STATE_FILE" "$1" <<'PY'
import json, sys
path, extra = sys.argv[1], json.loads(sys.argv[2])
with open(path) as f:
    state = json.load(f)
state["settings"].update(extra)
with open(path, "w") as f:
    json.dump(state, f)
PY
}

# Whether a window shows on every desktop: the all-desktops number or the sticky state.
x11_on_every_desktop() {
    local props
    props=$(xprop -id "$1" _NET_WM_DESKTOP _NET_WM_STATE 2>/dev/null) || return 1
    grep -q '_NET_WM_DESKTOP(CARDINAL) = 4294967295' <<<"$props" || grep -q '_NET_WM_STATE_STICKY' <<<"$props"
}

# Whether a window is mapped and viewable now (on the current desktop).
x11_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# Opens another terminal titled $1 at root pixel position $2,$3 with $4 columns and $5 rows;
# X11_OPENED names its window.
x11_open_terminal() {
    x11_require xterm
    xterm -title "$1" -geometry "${4}x${5}+$2+$3" -e sh -c 'while :; do sleep 60; done' &
    x11_pids+=($!)
    wait_until 10 xdotool search --name "^$1\$" || fail "the terminal $1 did not open"
    X11_OPENED=$(xdotool search --name "^$1\$" | head -n 1)
}

# The text a window shows, read off the screen (needs tesseract); for sentences no other tool can see.
x11_text() {
    x11_require tesseract
    import -display "$DISPLAY" -window "$1" "$X11_TMP/text.png" 2>/dev/null || return 1
    # Doubled in size: the interface's small type reads far better.
    convert "$X11_TMP/text.png" -resize 200% "$X11_TMP/text.png" 2>/dev/null
    # One thread: its thread pool spins for seconds on a busy machine.
    OMP_THREAD_LIMIT=1 tesseract "$X11_TMP/text.png" - 2>/dev/null | tr '\n' ' ' | tr -s ' '
}

# The tray icon's window, once the tray host has embedded it.
x11_lumaro_windows() { xdotool search --onlyvisible --class lumaro 2>/dev/null | wc -l; }
x11_lumaro_window_added() { [ "$(x11_lumaro_windows)" -gt "$X11_SHOWN_BEFORE" ]; }

# Opens the tray menu and picks the entry $1 places above the menu's last one (Quit is 1).
x11_tray_pick_from_bottom() {
    local icon x y w h
    wait_until 10 test -n "$(x11_tray_icon)" || fail "no tray icon"
    icon=$(x11_tray_icon)
    read -r x y w h < <(x11_geometry "$icon")
    X11_SHOWN_BEFORE=$(x11_lumaro_windows)
    x11_click $((x + w / 2)) $((y + h / 2)) 3
    wait_until 5 x11_lumaro_window_added || fail "the tray menu did not open"
    xdotool key --delay 50 $(printf 'Up %.0s' $(seq 1 "$1")) Return
}
# --- The board: drags, the state file, a session bus, another user ---

# Drags with the left button from one root point to another in small steps, as a hand would.
x11_drag() {
    local x1="$1" y1="$2" x2="$3" y2="$4" steps="${5:-12}" i
    xdotool mousemove --sync "$x1" "$y1" mousedown 1
    for ((i = 1; i <= steps; i++)); do
        xdotool mousemove --sync $((x1 + (x2 - x1) * i / steps)) $((y1 + (y2 - y1) * i / steps))
    done
    xdotool mouseup 1
}

# Prints values of the saved state, one a line, each named by a dotted path:
#   lumaro_state settings.boardPosition.edge settings.boardPosition.offset
lumaro_state() {
    python3 - "$LUMARO_STATE_FILE" "$@" <<'PY'
import json, sys
state = json.load(open(sys.argv[1]))
for path in sys.argv[2:]:
    value = state
    for key in path.split("."):
        value = value[int(key)] if isinstance(value, list) else value[key]
    print(json.dumps(value) if isinstance(value, (dict, list, bool)) or value is None else value)
PY
}

# A session bus of the virtual screen's own, for what goes between two copies of the program.
# Whether a command stays false for the whole of the given seconds (not stretched: a check that
# something does not happen, such as a tag while paused).
x11_stays_false() {
    local deadline=$((SECONDS + $1))
    shift
    while ((SECONDS < deadline)); do
        "$@" >/dev/null 2>&1 && return 1
        sleep 0.1
    done
    ! "$@" >/dev/null 2>&1
}

x11_session_bus() {
    x11_require dbus-daemon
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$X11_TMP/bus" >/dev/null 2>&1 &
    x11_pids+=($!)
    wait_until 10 test -s "$X11_TMP/bus" || fail "the session bus did not start"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$X11_TMP/bus")
    export DBUS_SESSION_BUS_ADDRESS
}

# Starts the program as an unprivileged user, so that permissions count (root ignores them): run as
# root, as user `uid` with the temporary home made theirs; run as anyone else, as that user.
#   lumaro_start_as 65534 [arguments]
# Skips when root cannot switch users.
lumaro_start_as() {
    local uid="$1"
    shift
    if [ "$(id -u)" != 0 ]; then
        lumaro_start "$@"
        return
    fi
    x11_require setpriv
    setpriv --reuid="$uid" --regid="$uid" --clear-groups test -x "$LUMARO_PROGRAM" 2>/dev/null ||
        { echo "skipped: user $uid cannot be switched to or cannot run the program" >&2; exit "$X11_SKIP"; }
    [ -n "${LUMARO_HOME_DIR:-}" ] || lumaro_home
    chmod 755 "$X11_TMP"
    chown -R "$uid:$uid" "$LUMARO_HOME_DIR"
    touch "$LUMARO_LOG_FILE" "$LUMARO_OUT_FILE"
    chown "$uid:$uid" "$LUMARO_LOG_FILE"
    # The other user reaches neither this user's runtime folder nor their session bus.
    env -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS HOME="$LUMARO_HOME_DIR" LUMARO_HOME="$LUMARO_HOME_DIR" \
        LUMARO_LOG="$LUMARO_LOG_FILE" QT_QPA_PLATFORM=xcb \
        setpriv --reuid="$uid" --regid="$uid" --clear-groups "$LUMARO_PROGRAM" "$@" >>"$LUMARO_OUT_FILE" 2>&1 &
    LUMARO_PID=$!
    x11_pids+=("$LUMARO_PID")
    wait_until 15 lumaro_ready || fail "Lumaro did not come up as user $uid"
}

# The board window's geometry as "x y width height", and whether it shows the open board (taller
# than any tab).
x11_board_geometry() {
    local board
    board=$(x11_window "Lumaro Board")
    # xwininfo without a window would wait for one to be clicked.
    [ -n "$board" ] && x11_geometry "$board"
}
x11_board_open() {
    local x y w h
    read -r x y w h < <(x11_board_geometry) || return 1
    [ "${h:-0}" -gt 300 ]
}
x11_board_closed() { x11_has_window "Lumaro Board" && ! x11_board_open; }

# ---- Acceptance: counting log lines, where the tags and the board put
# their controls, and reading a text the program draws.

# How many lines of the model's log contain the text.
lumaro_log_count() { grep -cF -- "$1" "$LUMARO_LOG_FILE" 2>/dev/null || true; }

# Waits until a window holds still (the panels animate when they grow or shrink) and prints its
# geometry, "x y width height".
x11_settled_geometry() {
    local id="$1" before="" now i
    for ((i = 0; i < 50; i++)); do
        now=$(x11_geometry "$id") || return 1
        [ -n "$before" ] && [ "$now" = "$before" ] && { echo "$now"; return 0; }
        before="$now"
        sleep 0.15
    done
    echo "$now"
}

# The tag panel is a column 388 wide whose children sit 14 in from its edges; the newest tag is the
# lowest, a card 360 wide whose action button (eight split-flap cells of 12, 59.5 wide, padded 6 on
# each side) ends 12 in from the card's right edge, centred on the card's height. Given the panel's
# geometry and a tag's height, prints the middle of the newest tag's action button.
x11_tag_button() {
    local x y w h tag="$5"
    x="$1" y="$2" w="$3" h="$4"
    echo "$((x + w - 14 - 12 - 36)) $((y + h - 14 - tag / 2))"
}

# The open board attached to the bottom edge: the window keeps 44 for its shadow on the three other
# sides and the sheet, 780 wide, sits 18 further in for the feet. Prints the sheet's "left right bottom".
x11_board_sheet() {
    local x y w h
    read -r x y w h <<<"$1"
    echo "$((x + 44 + 18)) $((x + w - 44 - 18)) $((y + h))"
}

# Reads one line of text the program draws in a rectangle of the screen, or of a screenshot given
# fifth (tesseract on a copy enlarged four times), upper-cased. For words X cannot tell: the
# split-flap counts and the cards' lines. Reading takes seconds on a busy machine, so a card that
# counts down is best photographed first and read from the picture. X11_READ_PSM=6 reads a block
# of several lines; X11_READ_TRIM=1 reads a card narrower than the rectangle, such as the learned
# banner, which is as wide as its text.
x11_read_text() {
    x11_require tesseract
    local file="$X11_TMP/read-$RANDOM.png" source="${5:-}" trim=()
    # A card smaller than the rectangle: the background around it cut away, and its rounded ends.
    [ -n "${X11_READ_TRIM:-}" ] && trim=(-fuzz 15% -trim +repage -shave 12x4 +repage)
    if [ -n "$source" ]; then
        convert "$source" -crop "$3x$4+$1+$2" +repage "${trim[@]}" -resize 400% -colorspace Gray "$file" 2>/dev/null
    else
        import -display "$DISPLAY" -window root -crop "$3x$4+$1+$2" +repage "${trim[@]}" -resize 400% \
            -colorspace Gray "$file" 2>/dev/null
    fi || return 1
    OMP_THREAD_LIMIT=1 tesseract "$file" - --psm "${X11_READ_PSM:-7}" 2>/dev/null | tr '[:lower:]' '[:upper:]' | tr -s ' \n' ' '
}

# Reads the newest tag in a screenshot, given the tag panel's geometry and the tag's height: prints
# its name line, its destination line and its action word, one to a line. The text column starts
# right of the icon tile (12 padding, 34 tile, 11 spacing) and is 193 wide; the two lines sit on
# either side of the card's middle; the action word ends 12 in from the card's right edge.
x11_read_tag() {
    local picture="$1" x y w h tag="$3" left middle
    read -r x y w h <<<"$2"
    left=$((x + w - 14 - 360))
    middle=$((y + h - 14 - tag / 2))
    x11_read_text $((left + 57)) $((middle - 21)) 200 21 "$picture"
    echo
    x11_read_text $((left + 57)) "$middle" 200 20 "$picture"
    echo
    x11_read_text $((left + 360 - 12 - 72)) $((middle - 11)) 72 22 "$picture"
    echo
}

# The program's icon in the tray: the window the tray host embedded.

# The status the tray icon's tooltip shows: the pointer rests on the icon until the tooltip opens,
# its text is read, and the pointer goes back where it was.
x11_tray_status() {
    local icon ix iy iw ih tip="" x y w h pointer
    icon=$(x11_tray_icon)
    [ -n "$icon" ] || return 1
    icon=$(printf '%d' "$icon")
    read -r ix iy iw ih <<<"$(x11_geometry "$icon")"
    pointer=$(xdotool getmouselocation --shell | sed -n 's/^[XY]=//p' | tr '\n' ' ')
    # Entering is not enough: a tooltip waits for the pointer to move over the icon, once the icon
    # has seen it come in.
    xdotool mousemove --sync $((ix + iw / 2 - 1)) $((iy + ih / 2 - 1))
    sleep 0.3
    xdotool mousemove --sync $((ix + iw / 2)) $((iy + ih / 2))
    # The tooltip: a window of the program that is neither the icon nor one of its panels.
    # On Xfce the panel shows the tooltip Lumaro's item describes, in a window of its own.
    x11_tooltip() {
        if [ "$X11_DESKTOP" = xfce ]; then
            x11_xfce_windows_of_type TOOLTIP | head -n 1
            return
        fi
        xdotool search --onlyvisible --class '^lumaro$' 2>/dev/null |
            grep -vxF -e "$icon" -e "$(x11_window "Lumaro Board")" -e "$(x11_window "Lumaro Tags")" |
            head -n 1
    }
    x11_tooltip_shown() { [ -n "$(x11_tooltip)" ]; }
    wait_until 5 x11_tooltip_shown && tip=$(x11_tooltip)
    if [ -n "$tip" ]; then
        read -r x y w h <<<"$(x11_geometry "$tip")"
        X11_READ_PSM=6 x11_read_text "$x" "$y" "$w" "$h"
    fi
    # shellcheck disable=SC2086
    xdotool mousemove --sync $pointer
    [ -z "$tip" ] || wait_until 5 eval '! x11_tooltip_shown'
    [ -n "$tip" ]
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
    local text="$1" region="${2:-}" seconds="${3:-5}" at=""
    x11_text_found() { at=$(x11_find_text "$text" "$region"); }
    wait_until "$seconds" x11_text_found
    [ -n "$at" ] || return 1
    # shellcheck disable=SC2086
    xdotool mousemove --sync $at sleep 0.15 click 1
}

# The window of Lumaro's icon in the tray host's panel (started with x11_start --tray). On Xfce the
# panel draws the icon itself from the item Lumaro's process registered over D-Bus: the window is
# then the status tray's own, which holds nothing but Lumaro's icon.
x11_tray_icon() {
    local panel
    if [ "$X11_DESKTOP" = xfce ]; then
        x11_sni_item_of "${LUMARO_PID:-}" || return 1
        x11_xfce_tray_window
        return
    fi
    panel=$(xwininfo -root -tree 2>/dev/null | awk '/"panel"/ {print $1; exit}')
    [ -n "$panel" ] || return 1
    xwininfo -id "$panel" -tree 2>/dev/null | awk 'tolower($0) ~ /lumaro/ {print $1; exit}' | grep .
}

# Whether the process with this id registered a StatusNotifierItem with the panel's watcher.
x11_sni_item_of() {
    local item owner
    [ -n "$1" ] || return 1
    for item in $(x11_sni_items); do
        owner=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.GetConnectionUnixProcessID string:"${item%%/*}" 2>/dev/null |
            sed -n 's/^ *uint32 //p')
        [ "$owner" = "$1" ] && return 0
    done
    return 1
}

# The status tray plugin's window in Xfce's panel (its plugins run in a wrapper process of their own).
x11_xfce_tray_window() {
    local window
    for window in $(xdotool search --onlyvisible --class '^wrapper-2.0$' 2>/dev/null); do
        read -r _ _ w h <<<"$(x11_geometry "$window")"
        [ "${w:-0}" -gt 10 ] && [ "${h:-0}" -gt 10 ] && { echo "$window"; return 0; }
    done
    return 1
}

# A window of the given _NET_WM_WINDOW_TYPE (TOOLTIP, POPUP_MENU, ...) of the panel's plugins.
x11_xfce_windows_of_type() {
    local window
    for window in $(xdotool search --onlyvisible --class '^wrapper-2.0$' 2>/dev/null); do
        xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q "_NET_WM_WINDOW_TYPE_$1" && echo "$window"
    done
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
# 8000 makes them crawl at about a MiB a second, however long a busy machine takes to look at them;
# lumaro_copies_full_speed lets them go again.
lumaro_slow_copies() {
    x11_require strace
    local ms="${1:-60}"
    strace -f -qq -o /dev/null -p "$LUMARO_PID" -e trace=copy_file_range,pwrite64 \
        -e inject=copy_file_range:delay_exit=$((ms * 1000)) -e inject=pwrite64:delay_exit=$((ms * 125)) 2>/dev/null &
    LUMARO_SLOWER=$!
    x11_pids+=("$LUMARO_SLOWER")
    wait_until 10 grep -Eq '^TracerPid:[[:space:]]*[1-9]' "/proc/$LUMARO_PID/status" ||
        fail "the copies could not be slowed down"
}

# The copies run at full speed from here on: the tracer lets go of the program, also mid-chunk.
lumaro_copies_full_speed() {
    [ -n "${LUMARO_SLOWER:-}" ] || return 0
    kill -TERM "$LUMARO_SLOWER" 2>/dev/null
    wait "$LUMARO_SLOWER" 2>/dev/null
    LUMARO_SLOWER=
    wait_until 10 grep -Eq '^TracerPid:[[:space:]]*0$' "/proc/$LUMARO_PID/status" ||
        fail "the copies could not be let go"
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
    # The menu the panel draws from Lumaro's exported menu (a right click on the icon on Xfce).
    if [ "$X11_DESKTOP" = xfce ]; then
        for window in $(x11_xfce_windows_of_type POPUP_MENU); do
            echo "$window $(x11_geometry "$window")"
        done
    fi
}

# Clicks the item `title` in an open menu of the program: the first (level 1, by default), or the
# submenu opened from it (level 2), waiting up to 5 seconds for that menu to show.
x11_click_menu_item() {
    local title="$1" level="${2:-1}" menu=""
    x11_menu_at_level() { [ -n "$(x11_menus | sed -n "${level}p")" ]; }
    wait_until 5 x11_menu_at_level || return 1
    menu=$(x11_menus | sed -n "${level}p")
    x11_click_text "$title" "$(cut -d' ' -f2- <<<"$menu")"
}
