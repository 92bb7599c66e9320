#!/bin/sh
# Runs a test program on a virtual X screen of its own, with a window manager. Listing the tests
# needs no X server. Exits 77 (skipped) where there is no xvfb.
for arg in "$@"; do
    [ "$arg" = --gtest_list_tests ] && exec "$@"
done
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v openbox >/dev/null 2>&1; then
    echo "xvfb-run or openbox is missing: these tests need the packages xvfb, xauth and openbox" >&2
    exit 77
fi
exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" sh -c '
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    "$@"
    status=$?
    kill "$wm" 2>/dev/null
    wait "$wm" 2>/dev/null
    exit "$status"' under-x "$@"
