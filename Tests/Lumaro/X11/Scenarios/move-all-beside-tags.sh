#!/usr/bin/env bash
# On a 1,280×800 screen, with new files' tags showing in the corner, the open board's Move All is
# there to be clicked, and the click moves the files.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start --tray --size 1280x800
lumaro_home
documents="$LUMARO_HOME_DIR/Documents"
lumaro_write_state '{"matcher": {"ext": {"_0": "pdf"}}, "target": {"folder": {"_0": "'"$documents"'"}}}'
lumaro_set_settings '{"tagSeconds": 60}'
lumaro_start
wait_until 15 lumaro_log_has "started home=" || fail "watching did not start"

step "two files arrive; their tags show"
for name in invoice statement; do
    printf '%s\n' "$name" >"$LUMARO_HOME_DIR/Downloads/$name.pdf"
done
wait_until 30 eval '[ "$(lumaro_log_count "arrive ")" -ge 2 ]' || fail "the files did not arrive"
wait_until 10 x11_has_window "Lumaro Tags" || fail "no tags show"

step "the board opens beside the tags"
x11_focus_terminal
xdotool key ctrl+alt+space
wait_until 10 x11_board_open || fail "Ctrl+Alt+Space did not open the board"
x11_has_window "Lumaro Tags" || fail "the tags went when the board opened"
x11_shot board-and-tags

step "Move All is clicked and moves both files"
read -r left right bottom < <(x11_board_sheet "$(x11_board_geometry)")
# Move All closes the footer on the right: 14 in from the sheet's edge, its face about 120 wide, in
# the middle of the footer's row, 14 above the sheet's bottom.
x11_click $((right - 14 - 60)) $((bottom - 14 - 15))
moved() { [ "$(find "$documents" -maxdepth 1 -name '*.pdf' | wc -l)" = 2 ]; }
wait_until 10 moved || fail "the click did not move the files: $(ls "$documents")"
x11_shot moved

lumaro_stop
echo "passed"
