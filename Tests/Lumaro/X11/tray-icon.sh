#!/bin/sh
# The program in a temporary home, on a virtual screen with a window manager and a tray host: its
# icon gets embedded in the tray. Exits 77 (skipped) where the tools are missing.
program="$1"
for tool in xvfb-run openbox trayer xwininfo dbus-run-session; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing" >&2; exit 77; }
done
home=$(mktemp -d "${TMPDIR:-/tmp}/lumaro-tray.XXXXXX")
trap 'rm -rf "$home"' EXIT
exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" dbus-run-session -- sh -c '
    openbox --sm-disable >/dev/null 2>&1 &
    trayer --edge bottom --align right --widthtype request --height 32 >/dev/null 2>&1 &
    sleep 1
    LUMARO_HOME="$2" QT_QPA_PLATFORM=xcb "$1" &
    app=$!
    found=1
    for i in $(seq 1 50); do
        # The tray host reparents the icon: a window of ours below the tray panel.
        if xwininfo -root -tree 2>/dev/null | grep -A200 "\"panel\"" | grep -q "lumaro"; then found=0; break; fi
        sleep 0.2
    done
    [ "$found" = 0 ] || xwininfo -root -tree >&2
    kill -TERM "$app"; wait "$app"
    status=$?
    [ "$status" = 0 ] || { echo "lumaro ended with $status" >&2; found=1; }
    kill %1 %2 2>/dev/null
    exit "$found"' tray-test "$program" "$home"
