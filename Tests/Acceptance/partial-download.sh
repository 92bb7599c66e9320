#!/usr/bin/env bash
# A download as a browser writes it: "report.pdf.part" written in pieces, left still for a while,
# then renamed to "report.pdf". Nothing is shown for the unfinished file; the finished one gets
# exactly one tag, only after the rename. Then the same with the name reserved first by an empty
# "invoice.pdf", as some browsers do, the download renamed over it at the end.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start --tray --compositor
lumaro_home
downloads="$LUMARO_HOME_DIR/Downloads"
lumaro_write_state
lumaro_set_settings '{"tagSeconds": 4}'
lumaro_start
x11_focus_terminal
xdotool mousemove --sync 20 450

step "report.pdf.part is written in pieces: no tag"
{
    printf '%%PDF-1.4\n'
    for _ in 1 2 3; do
        head -c 40000 /dev/zero | tr '\0' 'x'
        sleep 0.3
    done
} >"$downloads/report.pdf.part"
# Still for longer than a new file takes to settle (three equal readings 0.9 s apart), so a
# finished file would have its tag by now. The one fixed wait: what must not happen is watched.
for ((i = 0; i < 40; i++)); do
    x11_has_window "Lumaro Tags" && fail "a tag came up for the unfinished download"
    sleep 0.1
done
! lumaro_log_has "report.pdf" || fail "the unfinished download reached the log"
x11_shot partial

step "renamed to report.pdf, it gets its tag"
renamed_at=$(date +%s%N)
mv "$downloads/report.pdf.part" "$downloads/report.pdf"
wait_until 15 x11_has_window "Lumaro Tags" || fail "no tag for the finished download"
panel=$(x11_settled_geometry "$(x11_window "Lumaro Tags")")
x11_shot tag
echo "the tag came $((($(date +%s%N) - renamed_at) / 1000000)) ms after the rename"
lumaro_log_has "arrive report.pdf kind=document" || fail "the finished download did not arrive"
read -r _ _ _ panel_height <<<"$panel"
# One tag: the panel is a tag and the column's padding; two would stack 8 apart.
[ $((panel_height - 28)) -lt 100 ] || fail "the panel is $panel_height high: more than one tag"

step "one tag, for report.pdf, and no other"
x11_tag_shown() { x11_has_window "Lumaro Tags"; }
wait_until 15 eval '! x11_tag_shown' || fail "the tag did not leave"
# The tag has run its 4 s and left; no second arrival or tag followed it.
[ "$(lumaro_log_count "arrive report.pdf")" = 1 ] || fail "report.pdf arrived more than once"
! lumaro_log_has ".part" || fail "the log names the unfinished download"
! x11_has_window "Lumaro Tags" || fail "a second tag came up"
[ -f "$downloads/report.pdf" ] || fail "report.pdf left Downloads"
lines=$(x11_read_tag "$X11_SHOTS/tag.png" "$panel" $((panel_height - 28)))
echo "$lines"
[[ "$(sed -n 1p <<<"$lines")" == *REPORT.PDF* && "$(sed -n 1p <<<"$lines")" != *PART* ]] ||
    fail "the tag does not name report.pdf"

step "a name reserved by an empty file while the download runs beside it: no tag"
: >"$downloads/invoice.pdf"
{
    printf '%%PDF-1.4\n'
    head -c 40000 /dev/zero | tr '\0' 'x'
} >"$downloads/invoice.pdf.part"
for ((i = 0; i < 40; i++)); do
    x11_has_window "Lumaro Tags" && fail "a tag came up for the empty file holding the download's name"
    sleep 0.1
done
! lumaro_log_has "invoice.pdf" || fail "the empty file holding the download's name arrived"
mv "$downloads/invoice.pdf.part" "$downloads/invoice.pdf"
wait_until 15 x11_has_window "Lumaro Tags" || fail "no tag for the finished download"
x11_shot reserved
wait_until 15 eval '! x11_tag_shown' || fail "the tag did not leave"
[ "$(lumaro_log_count "arrive invoice.pdf")" = 1 ] || fail "invoice.pdf arrived more than once"
read -r x y _ _ <<<"$(x11_geometry "$(x11_window "Lumaro Board")")"
count=$(x11_read_text $((x + 62 + 160)) $((y + 44 + 10)) 110 24)
[[ "$count" == *"2 WAITING"* ]] || fail "the tab's count reads \"$count\", not 2 WAITING"

lumaro_stop
echo "passed"
