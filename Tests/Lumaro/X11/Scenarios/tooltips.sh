#!/usr/bin/env bash
# Tooltips show on windows that never take the keyboard: a pointer resting on a tag shows the tag's
# tooltip, and resting on the board's closed tab shows the tab's.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start
lumaro_home
lumaro_write_state
lumaro_set_settings '{"tagSeconds": 60}'
lumaro_start
x11_focus_terminal

# A window of the program that is none of its panels: the tooltip.
x11_tip() {
    xdotool search --onlyvisible --class '^lumaro$' 2>/dev/null |
        grep -vxF -e "$(x11_window "Lumaro Board")" -e "$(x11_window "Lumaro Tags")" | head -n 1
}
x11_tip_shown() { [ -n "$(x11_tip)" ]; }
# Rests the pointer at a point after a small move onto it, the way a hand comes to rest.
rest_at() {
    xdotool mousemove --sync $(($1 - 3)) $(($2 - 2))
    sleep 0.2
    xdotool mousemove --sync "$1" "$2"
}

step "a file Lumaro has no route for: its tag's tooltip under a resting pointer"
printf 'draft\n' >"$LUMARO_HOME_DIR/Downloads/report.odt"
wait_until 15 x11_has_window "Lumaro Tags" || fail "no tag showed"
tags=$(x11_window "Lumaro Tags")
read -r x y w h < <(x11_settled_geometry "$tags")
# The name line of the newest card.
rest_at $((x + 14 + 12 + 34 + 11 + 30)) $((y + h - 14 - 30))
wait_until 10 x11_tip_shown || fail "no tooltip showed over the tag"
x11_terminal_has_focus || fail "the tooltip took the keyboard (focus: $(x11_focused))"
tip=$(x11_tip)
read -r tx ty tw th < <(x11_geometry "$tip")
x11_shot tag-tooltip
said=$(X11_READ_PSM=6 x11_read_text "$tx" "$ty" "$tw" "$th" 2>/dev/null || true)
echo "tooltip read: $said"
case "$said" in
    *"KNOW THIS KIND"*|*"CHOOSE A FOLDER"*) ;;
    *) [ -z "$(command -v tesseract)" ] || fail "the tooltip is not the tag's: $said" ;;
esac

step "the pointer leaves; the tooltip goes"
xdotool mousemove --sync 300 300
wait_until 10 eval '! x11_tip_shown' || fail "the tooltip stayed"

step "the board's closed tab shows its tooltip too"
wait_until 15 x11_board_closed || fail "no closed tab while a file waits"
read -r bx by bw bh < <(x11_settled_geometry "$(x11_window "Lumaro Board")")
# The tab sits in the middle of the bottom edge, at the window's bottom.
rest_at $((bx + bw / 2)) $((by + bh - 12))
wait_until 10 x11_tip_shown || fail "no tooltip showed over the closed tab"
x11_shot tab-tooltip

lumaro_stop
