#!/usr/bin/env bash
# Started from a saved, welcomed state with an automatic route for PDFs, Lumaro files a PDF copied
# into Downloads on its own: no tag has to be clicked and the board stays closed.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_start --tray
lumaro_home
finance="$LUMARO_HOME_DIR/Documents/Finance"
mkdir -p "$finance"
lumaro_write_state '{"matcher": {"ext": {"_0": "pdf"}}, "target": {"folder": {"_0": "'"$finance"'"}}, "mode": "auto", "uses": 6}'
lumaro_start
x11_focus_terminal

step "a PDF copied into Downloads"
printf '%%PDF-1.4\n%% invoice\n' >"$X11_TMP/invoice-2026.pdf"
cp "$X11_TMP/invoice-2026.pdf" "$LUMARO_HOME_DIR/Downloads/"
wait_until 20 test -f "$finance/invoice-2026.pdf" || fail "the PDF was not filed into Documents/Finance"
[ ! -e "$LUMARO_HOME_DIR/Downloads/invoice-2026.pdf" ] || fail "the PDF is still in Downloads"
cmp -s "$X11_TMP/invoice-2026.pdf" "$finance/invoice-2026.pdf" || fail "the filed PDF differs"
x11_terminal_has_focus || fail "the terminal lost the keyboard"
x11_shot filed

step "quit: the move is in the saved history"
lumaro_stop
grep -q 'invoice-2026.pdf' "$LUMARO_STATE_FILE" || fail "the move is missing from the saved history"
echo "passed"
