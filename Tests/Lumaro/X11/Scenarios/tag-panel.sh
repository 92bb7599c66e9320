#!/usr/bin/env bash
# The tags float in the bottom-right corner of the screen, on every desktop, without ever taking the
# keyboard from the terminal; clicks beside the cards reach the window below, clicks on a card's
# button reach Lumaro.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start
lumaro_home
notes="$LUMARO_HOME_DIR/Documents/Notes"
mkdir -p "$notes"
lumaro_write_state '{"matcher": {"ext": {"_0": "txt"}}, "target": {"folder": {"_0": "'"$notes"'"}}, "mode": "ask", "uses": 2}'
# Long enough that no tag runs out while the script clicks around.
lumaro_set_settings '{"tagSeconds": 60}'
# A window in the corner where the tags will show, to prove what a click there reaches.
x11_open_terminal below 860 480 70 24
below="$X11_OPENED"
lumaro_start
x11_focus_terminal

screen_w=$(xwininfo -root | awk '/^ *Width:/ {print $NF}')
screen_h=$(xwininfo -root | awk '/^ *Height:/ {print $NF}')

step "a file without a route copied into Downloads shows a tag in the bottom-right corner"
printf 'draft\n' >"$LUMARO_HOME_DIR/Downloads/report.odt"
wait_until 15 x11_has_window "Lumaro Tags" || fail "no tag showed"
tags=$(x11_window "Lumaro Tags")
read -r x y w h < <(x11_settled_geometry "$tags")
[ $((x + w)) = "$screen_w" ] && [ $((y + h)) = "$screen_h" ] ||
    fail "the tags are not in the bottom-right corner: $x $y $w $h on ${screen_w}x$screen_h"
# One column of cards, 360 wide, inside the stack's own 14-pixel margin.
[ "$w" = 388 ] || fail "the tag panel is $w wide"
[ "$h" -gt 28 ] || fail "the tag panel has no card: $h high"
x11_terminal_has_focus || fail "the tag took the keyboard from the terminal (focus: $(x11_focused))"
xprop -id "$tags" WM_HINTS | grep -q 'accepts input or input focus: False' || fail "the tag panel asks for the keyboard"
x11_on_every_desktop "$tags" || fail "the tag panel is not on every desktop: $(xprop -id "$tags" _NET_WM_DESKTOP _NET_WM_STATE)"
x11_shot one-tag

step "on another desktop the tag still shows"
xdotool set_desktop 1
wait_until 5 sh -c '[ "$(xdotool get_desktop)" = 1 ]' || fail "could not switch desktops"
wait_until 5 sh -c "! xwininfo -id $X11_TERMINAL | grep -q IsViewable" || fail "the terminal still shows on desktop 2"
x11_viewable "$tags" || fail "the tag panel left with the desktop"
x11_shot other-desktop
xdotool set_desktop 0
wait_until 5 x11_viewable "$X11_TERMINAL" || fail "the terminal did not come back"
x11_focus_terminal

step "a second tag with a route: the panel grows upwards, still in the corner"
printf 'hello\n' >"$LUMARO_HOME_DIR/Downloads/notes.txt"
wait_until 15 lumaro_log_has "arrive notes.txt" || fail "notes.txt did not arrive"
taller_than() { [ "$(x11_geometry "$tags" | cut -d' ' -f4)" -gt "$1" ]; }
wait_until 15 taller_than "$h"
# The new card springs in: click only once the panel holds still and has drawn it.
read -r x y w h2 < <(x11_settled_geometry "$tags")
sleep 0.5
[ "$h2" -gt "$h" ] || fail "the panel did not grow for the second tag ($h → $h2)"
[ $((x + w)) = "$screen_w" ] && [ $((y + h2)) = "$screen_h" ] || fail "the grown panel left the corner: $x $y $w $h2"
h="$h2"
x11_terminal_has_focus || fail "the second tag took the keyboard"
x11_shot two-tags
# Nothing composites the window here: the margins must be cut away, not drawn black over the terminal.
[ "$(x11_pixel $((x + w / 2)) $((y + 4)))" = 255,255,255 ] ||
    fail "the tags' margin hides the window below: $(x11_pixel $((x + w / 2)) $((y + 4)))"

step "a click beside the cards reaches the window below"
below_has_focus() { [ "$(x11_focused)" = "$below" ]; }
# The stack's top margin, above the upper card: drawn transparent and outside the input shape.
x11_click $((x + w / 2)) $((y + 4))
wait_until 5 below_has_focus ||
    fail "the click in the tags' margin did not reach the window below (focus: $(x11_focused))"
x11_focus_terminal
# The left margin, beside the cards.
x11_click $((x + 4)) $((y + h / 2))
wait_until 5 below_has_focus ||
    fail "the click beside the cards did not reach the window below (focus: $(x11_focused))"
x11_focus_terminal

step "a click on a card keeps the keyboard where it was"
# The file's icon on the upper card: part of the card, no button.
x11_click $((x + 14 + 28)) $((y + 14 + 30))
sleep 0.3
x11_terminal_has_focus || fail "a click on a card took the keyboard (focus: $(x11_focused))"
[ -e "$LUMARO_HOME_DIR/Downloads/report.odt" ] || fail "a click on the card's icon moved the file"

step "a click on the lower card's Move button files the text file"
x11_click $((x + w - 14 - 34)) $((y + h - 14 - 30))
wait_until 10 test -f "$notes/notes.txt" || fail "the Move button did not file notes.txt"
[ ! -e "$LUMARO_HOME_DIR/Downloads/notes.txt" ] || fail "notes.txt is still in Downloads"
x11_terminal_has_focus || fail "the Move button took the keyboard (focus: $(x11_focused))"
x11_shot moved

lumaro_stop
echo "passed"
