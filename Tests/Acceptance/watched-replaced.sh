#!/usr/bin/env bash
# Downloads replaced under Lumaro while it runs: a file system mounted over it, taken away again, and
# the folder moved aside for a link to a folder elsewhere. Each time the log says the watched folder
# went or was replaced and is watched again, and a new file in it still gets its tag within the
# settling time (three equal readings 0.9 s apart) plus one second.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"
x11_require python3
x11_own_mounts "$@"

x11_start --tray --compositor
lumaro_home
downloads="$LUMARO_HOME_DIR/Downloads"
lumaro_write_state
lumaro_set_settings '{"tagSeconds": 3}'
lumaro_start
x11_focus_terminal
xdotool mousemove --sync 20 450
wait_until 15 lumaro_log_has "event stream: watching" || fail "the watch did not start"

# The settling time plus a second, that second stretched like every wait here on a busy machine
# (X11_PATIENCE); the time each tag took is printed.
limit_ms=$((3 * 900 + 1000 * X11_PATIENCE))
# A new file lands in Downloads (whatever holds the name now) and must get its tag in time.
tagged_in_time() {
    local name="$1" written elapsed
    x11_tag_shown() { x11_has_window "Lumaro Tags"; }
    wait_until 15 eval '! x11_tag_shown' || fail "an earlier tag did not leave"
    written=$(date +%s%N)
    printf '%%PDF-1.4\n%s\n' "$name" >"$downloads/$name"
    wait_until 15 x11_tag_shown || fail "no tag for $name"
    elapsed=$((($(date +%s%N) - written) / 1000000))
    x11_shot "tag-$name"
    lumaro_log_has "arrive $name kind=document" || fail "$name did not arrive"
    echo "the tag for $name came $elapsed ms after it was written (limit $limit_ms ms)"
    [ "$elapsed" -le "$limit_ms" ] || fail "the tag for $name came after $elapsed ms"
}

step "a file system mounted over Downloads"
x11_mount_other_drive "$downloads" 16m
wait_until 10 lumaro_log_has "watched folder $downloads was replaced; watching it again" ||
    fail "the mount over Downloads was not noticed"
tagged_in_time mounted.pdf
[ -f "$downloads/mounted.pdf" ] || fail "the file is not on the mounted drive"

step "the file system taken away again"
umount "$downloads" || fail "the drive could not be unmounted"
wait_until 10 [ "$(lumaro_log_count "watched folder $downloads was replaced")" -ge 2 ] ||
    fail "the unmount was not noticed"
tagged_in_time unmounted.pdf

step "Downloads moved aside and a link to a folder elsewhere put in its place"
elsewhere="$X11_TMP/elsewhere"
mkdir -p "$elsewhere"
mv "$downloads" "$LUMARO_HOME_DIR/Downloads.old"
wait_until 10 lumaro_log_has "watched folder $downloads is gone" || fail "Downloads going was not logged"
ln -s "$elsewhere" "$downloads"
wait_until 10 lumaro_log_has "watched folder $downloads is back by a link to $elsewhere" ||
    fail "the link in Downloads' place was not noticed"
tagged_in_time linked.pdf
[ -f "$elsewhere/linked.pdf" ] || fail "the file is not in the linked folder"

lumaro_stop
echo "passed"
