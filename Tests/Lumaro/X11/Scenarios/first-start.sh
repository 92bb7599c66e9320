#!/usr/bin/env bash
# A first start with no saved state: the board opens by itself with the welcome card; nothing is
# watched until its "Start Watching" is used, by a click on the button or by Return. Either way the
# welcome is done for good: the state file says so and the next start goes straight to watching.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start --tray

# Where the welcome card's button lies: at the board's bottom right, inside the card's padding.
start_button() {
    local x y w h
    read -r x y w h < <(x11_board_geometry)
    # Attached to the bottom edge: 44 + 18 transparent on either side, none below.
    echo $((x + w - 62 - 22 - 50)) $((y + h - 20 - 14))
}

for way in click return; do
    step "first start ($way): the board opens with the welcome card"
    rm -rf "$X11_TMP/home"
    lumaro_home
    : >"$LUMARO_LOG_FILE"
    lumaro_start
    wait_until 10 x11_board_open || fail "the welcome board did not open"
    ! lumaro_log_has "started home=" || fail "watching started before the welcome was done"
    x11_shot "welcome-$way"

    step "Start Watching ($way) starts watching"
    if [ "$way" = click ]; then
        x11_click $(start_button)
    else
        board=$(x11_window "Lumaro Board")
        wait_until 5 eval '[ "$(x11_focused)" = "$board" ]' || fail "the welcome board does not have the keyboard"
        xdotool key Return
    fi
    wait_until 10 lumaro_log_has "started home=$LUMARO_HOME_DIR" || fail "Start Watching did not start watching"
    x11_shot "watching-$way"
    lumaro_stop
    [ "$(lumaro_state welcomed)" = true ] || fail "the state file does not say welcomed"
done

step "the next start goes straight to watching, without the welcome"
: >"$LUMARO_LOG_FILE"
lumaro_start
wait_until 10 lumaro_log_has "started home=" || fail "a welcomed start did not start watching"
! x11_has_window "Lumaro Board" || fail "the board showed although nothing waits"
lumaro_stop
echo "passed"
