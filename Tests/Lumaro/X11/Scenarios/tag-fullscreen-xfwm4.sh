#!/usr/bin/env bash
# The full-screen scenario under the Xfce window manager, which stacks full-screen windows its own way.
X11_WM=xfwm4 X11_NAME=tag-fullscreen-xfwm4 exec bash "$(dirname "$0")/tag-fullscreen.sh"
