#!/usr/bin/env bash
# Lumaro started on each kind of spoiled state file: truncated, not JSON, wrong types, 100 MB, a
# folder, a FIFO, a link to /dev/zero, unreadable. Each time it comes up, sets the file aside beside
# it (the very file, or a copy of what it read), says why in its log, on stderr, on the board over
# the welcome card and in the tray's status line, and saves as usual once the person starts watching.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"
x11_require python3 tesseract

x11_start --tray

kinds=(truncated not-json wrong-types 100-mb folder fifo link-to-dev-zero unreadable)
# SPOILED_KINDS="fifo folder" tries only those.
read -r -a kinds <<<"${SPOILED_KINDS:-${kinds[*]}}"
for kind in "${kinds[@]}"; do
    step "$kind"
    rm -rf "$X11_TMP/home"
    lumaro_home
    lumaro_write_state
    state="$LUMARO_STATE_FILE"
    case "$kind" in
        truncated)
            head -c 300 "$state" >"$state.part" && mv "$state.part" "$state"
            reason="it ends too soon, after 300 bytes" ;;
        not-json)
            printf '\x89PNG\r\n\x1a\n' >"$state"
            reason="it is not JSON (at byte 1)" ;;
        wrong-types)
            echo '{"schema": 1, "settings": ["Downloads"], "routes": {}, "history": 3}' >"$state"
            reason='it does not hold a saved state' ;;
        100-mb)
            rm "$state" && truncate -s 100M "$state"
            reason="it is larger than 64 MB" ;;
        folder)
            rm "$state" && mkdir "$state"
            reason="it is a folder" ;;
        fifo)
            rm "$state" && mkfifo -m 600 "$state"
            reason="it is a named pipe" ;;
        link-to-dev-zero)
            rm "$state" && ln -s /dev/zero "$state"
            reason="it is a link to a device" ;;
        unreadable)
            chmod 000 "$state"
            reason="it cannot be read (Permission denied)" ;;
    esac
    what=$(stat -c '%F %i' "$state")
    sentence="Lumaro couldn't read its saved routes: $reason"

    # Root reads any file: the unreadable one is tried by a user of its own, who owns the home.
    if [ "$kind" = unreadable ]; then lumaro_start_as 65534; else lumaro_start; fi
    wait_until 15 lumaro_log_has "alert: $sentence" || fail "the log does not say why: $(grep alert: "$LUMARO_LOG_FILE")"
    grep -qF -- "$sentence" "$LUMARO_OUT_FILE" || fail "stderr does not say why"
    echo "stderr: $(grep -F -- "$sentence" "$LUMARO_OUT_FILE" | tail -n 1)"

    aside=$(find "$LUMARO_DATA_DIR" -maxdepth 1 -name 'state-unreadable-*.json')
    [ "$(wc -l <<<"$aside")" = 1 ] && [ -n "$aside" ] || fail "not one file set aside: $aside"
    case "$kind" in
        truncated | not-json | wrong-types) [ -f "$aside" ] || fail "no copy of what was read" ;;
        *) [ "$(stat -c '%F %i' "$aside")" = "$what" ] || fail "$aside is not the file that was there ($what)" ;;
    esac

    wait_until 15 x11_board_open || fail "the board did not open"
    board=$(x11_board_geometry)
    x11_shot "$kind"
    lines=$(x11_read_lines "$board" "$X11_SHOTS/$kind.png")
    grep -qF "saved routes: $reason" <<<"$lines" && grep -Eq "set the file aside|kept a copy" <<<"$lines" ||
        fail "the board does not show the alert; it read: $lines"
    start=$(x11_text_in_lines "Start Watching" <<<"$lines") || fail "the welcome card is not shown with the alert"
    # The status line is the same sentence whatever the kind: read once, it is not read again.
    if [ "$kind" = "${kinds[0]}" ]; then
        status=$(x11_tray_status) || fail "the tray's status could not be read"
        echo "the tray says: $status"
        grep -qi "SAVED ROUTES SET ASIDE" <<<"$status" || fail "the tray's status line says: $status"
    fi

    step "$kind: starting to watch saves the state as usual"
    # shellcheck disable=SC2086
    x11_click $start
    saved() {
        [ -f "$state" ] && [ ! -L "$state" ] &&
            python3 -c 'import json, sys; sys.exit(0 if json.load(open(sys.argv[1]))["welcomed"] else 1)' "$state"
    }
    wait_until 10 saved || fail "the state was not saved after the start"
    lumaro_stop
    [ -e "$aside" ] || fail "the file set aside is gone"
done
echo "passed"
