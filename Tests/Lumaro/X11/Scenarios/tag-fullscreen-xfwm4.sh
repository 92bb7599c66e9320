#!/usr/bin/env bash
# The full-screen scenario under the Xfce window manager, which stacks full-screen windows its own way.
LUMARO_X11_DESKTOP=xfce X11_NAME=tag-fullscreen exec bash "$(dirname "$0")/tag-fullscreen.sh"
