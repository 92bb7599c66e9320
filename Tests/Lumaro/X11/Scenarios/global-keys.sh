#!/usr/bin/env bash
# Ctrl+Alt+Space typed while the terminal has the keyboard reaches Lumaro: it opens the board and
# closes it again, and a held press counts once; typed in Lumaro's own settings window it does the same. A pause shortcut another program already holds is
# reported in the settings window, and the other program keeps it.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

# The window manager holds Ctrl+Alt+P, as a desktop's own shortcut would.
wm_dir=$(mktemp -d "${TMPDIR:-/tmp}/lumaro-wm.XXXXXX")
trap 'x11_cleanup; rm -rf "$wm_dir"' EXIT
cat >"$wm_dir/rc.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>
    <keybind key="C-A-p"><action name="Execute"><command>touch $wm_dir/pressed</command></action></keybind>
  </keyboard>
</openbox_config>
XML

x11_start --tray --wm-config "$wm_dir/rc.xml"
lumaro_home
lumaro_write_state
lumaro_set_settings '{"pauseShortcut": {"keyCode": 35, "modifiers": 6144, "key": "P"}}'
lumaro_start
x11_focus_terminal
board_open() { x11_has_window "Lumaro Board"; }
board_closed() { ! board_open; }
board_closed || fail "the board shows before it was asked for"

step "Ctrl+Alt+Space from the terminal opens the board"
xdotool key ctrl+alt+space
wait_until 5 board_open || fail "Ctrl+Alt+Space did not open the board"
x11_shot board-open

step "a second press closes it"
xdotool key ctrl+alt+space
wait_until 5 board_closed || fail "the second Ctrl+Alt+Space did not close the board"
x11_focus_terminal

step "a held Ctrl+Alt+Space opens the board once, however long the server repeats it"
# What the board does while the key is held, one sample every few hundredths of a second.
(
    while [ ! -e "$X11_TMP/released" ]; do
        if board_open; then echo 1; else echo 0; fi
        sleep 0.03
    done
) >"$X11_TMP/samples" &
sampler=$!
wait_until 5 test -s "$X11_TMP/samples" || fail "the sampling did not start"
xdotool keydown ctrl+alt+space sleep 1.2 keyup space keyup ctrl+alt
wait_until 5 board_open || fail "the held Ctrl+Alt+Space did not open the board"
sleep 0.5 # the state the board settles in after the release, sampled too
touch "$X11_TMP/released"
wait "$sampler"
changes=$(uniq "$X11_TMP/samples" | wc -l)
[ "$(head -n 1 "$X11_TMP/samples")" = 0 ] || fail "the sampling started late"
[ "$changes" = 2 ] || fail "the held key toggled the board more than once: $(uniq -c "$X11_TMP/samples" | tr -s ' \n' ' ')"
x11_shot held
xdotool key ctrl+alt+space
wait_until 5 board_closed || fail "the board did not close after the held press"
x11_focus_terminal

step "the pause shortcut the window manager holds stays its own"
xdotool key ctrl+alt+p
wait_until 5 test -e "$wm_dir/pressed" || fail "the window manager no longer gets Ctrl+Alt+P"

step "the settings window says the shortcut is taken"
x11_tray_pick_from_bottom 4 # Settings…
wait_until 10 x11_has_window "Lumaro Settings" || fail "the settings window did not open"
settings=$(x11_window "Lumaro Settings")
read -r sx sy sw sh < <(x11_geometry "$settings")
# The shortcut sits in the last section.
xdotool mousemove --sync $((sx + sw / 2)) $((sy + sh / 2)) click --repeat 30 --delay 10 5
sentence_shows() { x11_text "$settings" | grep -q 'Ctrl+Alt+P is taken by another app'; }
# Reading the screen takes a while: once, and once more should the scrolling still have been under way.
sentence_shows || { sleep 0.5 && sentence_shows; } || fail "the settings window does not say the shortcut is taken: $(x11_text "$settings")"
x11_shot settings-taken

step "Ctrl+Alt+Space opens the board from Lumaro's own settings window, every time"
board_hidden() { ! x11_has_window "Lumaro Board"; }
for press in $(seq 1 12); do
    xdotool windowactivate --sync "$settings" >/dev/null 2>&1
    wait_until 5 sh -c "[ \"\$(xdotool getwindowfocus)\" = $settings ]" || fail "the settings window did not take the keyboard"
    xdotool key ctrl+alt+space
    wait_until 5 board_open || fail "press $press from the settings window did not open the board"
    # The board stays open: a late report of the key's grab must not hand the keyboard back.
    sleep 0.5
    board_open || fail "press $press from the settings window opened the board and closed it again"
    xdotool key ctrl+alt+space
    wait_until 5 board_hidden || fail "press $press did not close the board again"
done
x11_shot from-settings

lumaro_stop
! grep -q '"pausedUntil"' "$LUMARO_STATE_FILE" || fail "Lumaro paused on a shortcut it does not hold"
echo "passed"
