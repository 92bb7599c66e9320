#!/usr/bin/env bash
# Real Chromium and Firefox download into Downloads from a server on 127.0.0.1 that throttles and
# stalls: a 50 MB file at 2 MB/s and one that stalls for 5 s each arrive once, with one tag, after
# their last byte; a file of an automatic route is filed whole; a download cancelled in Firefox
# leaves nothing in any sorted folder; and once a download from the site has been put away by
# hand, the next ones from it are proposed that place.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_require chromium firefox-esr python3 cmp
x11_start --tray --compositor
x11_session_bus
lumaro_home
downloads="$LUMARO_HOME_DIR/Downloads"
videos="$LUMARO_HOME_DIR/Documents/Videos"
discs="$LUMARO_HOME_DIR/Documents/Discs"
kept="$LUMARO_HOME_DIR/Documents/Kept"
mkdir -p "$videos" "$discs" "$kept"
lumaro_write_state \
    '{"matcher": {"ext": {"_0": "mp4"}}, "target": {"folder": {"_0": "'"$videos"'"}}, "mode": "auto"}' \
    '{"matcher": {"ext": {"_0": "iso"}}, "target": {"folder": {"_0": "'"$discs"'"}}, "mode": "auto"}'
lumaro_set_settings '{"tagSeconds": 4}'
lumaro_start

# ---- The server: /NAME?rate=B/s&stall_at=BYTE&stall=S serves files/NAME as an attachment.
files="$X11_TMP/files"
mkdir -p "$files"
head -c 52428800 /dev/urandom >"$files/big.bin"
for name in stall.bin stall-ff.bin clip.mp4 movie.mp4 second.bin third.bin; do
    head -c 6291456 /dev/urandom >"$files/$name"
done
head -c 104857600 /dev/urandom >"$files/disc.iso"
cat >"$X11_TMP/server.py" <<'PY'
import http.server, os, sys, time
root = sys.argv[1]
def note(text):
    sys.stderr.write("%.3f %s\n" % (time.time(), text))
    sys.stderr.flush()
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, fmt, *args):
        note(fmt % args)
    def do_GET(self):
        path, _, query = self.path.partition("?")
        params = dict(p.split("=", 1) for p in query.split("&") if "=" in p)
        name = os.path.basename(path)
        file = os.path.join(root, name)
        if not name or not os.path.isfile(file):
            self.send_error(404)
            return
        size = os.path.getsize(file)
        rate = int(params.get("rate", "0"))
        stall_at = int(params.get("stall_at", "-1"))
        stall = float(params.get("stall", "0"))
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Disposition", 'attachment; filename="%s"' % name)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        sent, start = 0, time.monotonic()
        with open(file, "rb") as f:
            while sent < size:
                chunk = f.read(65536)
                if 0 <= stall_at < sent + len(chunk) and stall:
                    head = stall_at - sent
                    try:
                        self.wfile.write(chunk[:head])
                        self.wfile.flush()
                    except OSError:
                        note("aborted %s at %d" % (name, sent))
                        return
                    sent += head
                    chunk = chunk[head:]
                    note("stalled %s at %d" % (name, sent))
                    time.sleep(stall)
                    stall = 0
                    start = time.monotonic() - (sent / rate if rate else 0)
                try:
                    self.wfile.write(chunk)
                    self.wfile.flush()
                except OSError:
                    note("aborted %s at %d" % (name, sent))
                    return
                sent += len(chunk)
                if rate:
                    ahead = sent / rate - (time.monotonic() - start)
                    if ahead > 0:
                        time.sleep(ahead)
        note("served %s %d" % (name, sent))
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
python3 "$X11_TMP/server.py" "$files" >"$X11_TMP/port" 2>"$X11_TMP/server.log" &
x11_pids+=($!)
wait_until 10 test -s "$X11_TMP/port" || fail "the download server did not start"
site="http://127.0.0.1:$(head -n 1 "$X11_TMP/port")"
served() { grep -q " served $1 " "$X11_TMP/server.log"; }

# Waits for NAME to arrive once its last byte was served, failing if Lumaro took it in earlier;
# then lets a few seconds pass and checks that it arrived exactly once.
arrives_after_last_byte() {
    local name="$1" deadline=$((SECONDS + $2))
    while ((SECONDS < deadline)); do
        if lumaro_log_has "arrive $name "; then
            served "$name" || fail "$name arrived before its last byte was served"
            break
        fi
        sleep 0.1
    done
    lumaro_log_has "arrive $name " || fail "$name did not arrive"
    served_at=$(awk -v n="$name" '$2 == "served" && $3 == n {print $1}' "$X11_TMP/server.log")
    echo "$name arrived; served completely at $served_at"
}
arrived_once() {
    [ "$(lumaro_log_count "arrive $1 ")" = 1 ] || fail "$1 arrived $(lumaro_log_count "arrive $1 ") times"
}
# Nothing unfinished ever arrived: Chromium's and Firefox's names for a download under way.
no_partial_arrived() {
    ! grep -E "arrive [^ ]*(\.crdownload|\.part|Unconfirmed)" "$LUMARO_LOG_FILE" ||
        fail "an unfinished download arrived"
}
tag_shown() { x11_has_window "Lumaro Tags"; }
one_tag() {
    local panel height
    wait_until 15 tag_shown || fail "no tag for $1"
    panel=$(x11_settled_geometry "$(x11_window "Lumaro Tags")")
    x11_shot "tag-$1"
    read -r _ _ _ height <<<"$panel"
    # One tag: the panel is a tag and the column's padding; two would stack 8 apart.
    [ $((height - 28)) -lt 100 ] || fail "the panel is $height high: more than one tag for $1"
    wait_until 15 eval '! tag_shown' || fail "the tag of $1 did not leave"
}
nothing_sorted_but() {
    local found
    found=$(find "$videos" "$discs" "$kept" -type f | sort | tr '\n' ' ')
    [ "$found" = "$*" ] || fail "the sorted folders hold \"$found\", not \"$*\""
}

# ---- Chromium, in a profile of the test's home, saving into Downloads without asking.
chromium_profile="$LUMARO_HOME_DIR/.config/chromium"
mkdir -p "$chromium_profile/Default"
touch "$chromium_profile/First Run"
cat >"$chromium_profile/Default/Preferences" <<EOF
{"download": {"default_directory": "$downloads", "prompt_for_download": false, "directory_upgrade": true},
 "savefile": {"default_directory": "$downloads"}, "browser": {"has_seen_welcome_page": true}}
EOF
chromium_get() {
    env -u XDG_CONFIG_HOME HOME="$LUMARO_HOME_DIR" chromium --no-sandbox --no-first-run \
        --no-default-browser-check --password-store=basic --disable-gpu --disable-dev-shm-usage \
        "$site/$1" >>"$X11_TMP/chromium.log" 2>&1 &
    x11_pids+=($!)
}

step "Chromium: 50 MB at 2 MB/s arrives once, after its last byte"
chromium_get "big.bin?rate=2097152"
wait_until 60 eval 'ls "$downloads" | grep -q crdownload' || fail "Chromium did not start the download"
ls "$downloads"
x11_shot chromium-downloading
arrives_after_last_byte big.bin 90
one_tag big.bin
arrived_once big.bin
cmp -s "$files/big.bin" "$downloads/big.bin" || fail "big.bin is not the file served"

step "Chromium: a download that stalls for 5 s arrives once, after its last byte"
chromium_get "stall.bin?rate=2097152&stall_at=3145728&stall=5"
arrives_after_last_byte stall.bin 60
one_tag stall.bin
arrived_once stall.bin

step "Chromium: a file of an automatic route is filed whole"
chromium_get "clip.mp4?rate=2097152&stall_at=3145728&stall=5"
wait_until 60 test -f "$videos/clip.mp4" || fail "clip.mp4 was not filed"
served clip.mp4 || fail "clip.mp4 was filed before its last byte was served"
wait_until 10 cmp -s "$files/clip.mp4" "$videos/clip.mp4" || fail "the filed clip.mp4 is not the whole download"
arrived_once clip.mp4
nothing_sorted_but "$videos/clip.mp4 "

step "Chromium's record gives big.bin its site"
wait_until 60 lumaro_log_has "site big.bin host=" || fail "the site of big.bin never became known"
grep -F "site big.bin" "$LUMARO_LOG_FILE"

# ---- Firefox ESR, in a fresh profile of the test's home, saving into Downloads without asking.
firefox_profile="$LUMARO_HOME_DIR/.mozilla/firefox/test.default-esr"
mkdir -p "$firefox_profile"
printf '[Profile0]\nName=default\nIsRelative=1\nPath=test.default-esr\nDefault=1\n\n[General]\nStartWithLastProfile=1\nVersion=2\n' \
    >"$LUMARO_HOME_DIR/.mozilla/firefox/profiles.ini"
cat >"$firefox_profile/user.js" <<EOF
user_pref("browser.download.useDownloadDir", true);
user_pref("browser.download.dir", "$downloads");
user_pref("browser.download.folderList", 2);
user_pref("browser.download.always_ask_before_handling_new_types", false);
user_pref("browser.helperApps.neverAsk.saveToDisk", "application/octet-stream");
user_pref("browser.download.start_downloads_in_tmp_dir", false);
user_pref("browser.download.alwaysOpenPanel", false);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.startup.page", 0);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.auto", false);
EOF
firefox_window() { xdotool search --onlyvisible --class '^firefox' 2>/dev/null | tail -n 1; }
# Types the address into Firefox's address bar, as a person would.
firefox_get() {
    local window
    window=$(firefox_window)
    [ -n "$window" ] || fail "no Firefox window"
    xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+l
    # Typed at once, the first letters would go to the page before the address bar has the focus.
    sleep 1
    xdotool type --delay 40 "$1"
    sleep 0.5
    xdotool key --clearmodifiers Return
}

step "Firefox: 50 MB at 2 MB/s arrives once, after its last byte"
# The big file again, under its own name: big.bin is still waiting in Downloads.
ln "$files/big.bin" "$files/big-ff.bin"
env -u XDG_CONFIG_HOME HOME="$LUMARO_HOME_DIR" firefox-esr --new-instance --profile "$firefox_profile" \
    "$site/big-ff.bin?rate=2097152" >>"$X11_TMP/firefox.log" 2>&1 &
x11_pids+=($!)
wait_until 90 eval 'ls "$downloads" | grep -q "\.part$"' || fail "Firefox did not start the download"
ls -la "$downloads" | grep -F -e big-ff -e .part
x11_shot firefox-downloading
arrives_after_last_byte big-ff.bin 90
one_tag big-ff.bin
arrived_once big-ff.bin
cmp -s "$files/big-ff.bin" "$downloads/big-ff.bin" || fail "big-ff.bin is not the file served"

step "Firefox: a download that stalls for 5 s arrives once, after its last byte"
firefox_get "$site/stall-ff.bin?rate=2097152&stall_at=3145728&stall=5"
arrives_after_last_byte stall-ff.bin 60
one_tag stall-ff.bin
arrived_once stall-ff.bin

step "Firefox: a file of an automatic route is filed whole, never its empty placeholder"
firefox_get "$site/movie.mp4?rate=2097152&stall_at=3145728&stall=5"
wait_until 60 test -f "$videos/movie.mp4" || fail "movie.mp4 was not filed"
served movie.mp4 || fail "movie.mp4 was filed before its last byte was served"
wait_until 10 cmp -s "$files/movie.mp4" "$videos/movie.mp4" || fail "the filed movie.mp4 is not the whole download"
arrived_once movie.mp4
nothing_sorted_but "$videos/clip.mp4 $videos/movie.mp4 "

step "Firefox: a download cancelled half-way leaves nothing in any sorted folder"
firefox_get "$site/disc.iso?rate=1048576"
wait_until 30 eval 'ls "$downloads" | grep -q "^disc.*\.part$"' || fail "Firefox did not start disc.iso"
sleep 4 # several seconds of a download under way: long enough for a file to settle
ls -la "$downloads" | grep -F disc
x11_shot firefox-before-cancel
# The downloads list in the tab, the newest first; its cancel button ends the running download.
firefox_get "about:downloads"
sleep 2
x11_shot firefox-downloads-list
read -r fx fy fw _ <<<"$(x11_geometry "$(firefox_window)")"
x11_click $((fx + fw - 48)) $((fy + 137))
wait_until 30 eval '! ls "$downloads" | grep -q "^disc"' || {
    ls -la "$downloads"
    fail "the cancelled download left files in Downloads"
}
x11_shot firefox-cancelled
sleep 4 # what must not happen: anything of disc.iso filed
nothing_sorted_but "$videos/clip.mp4 $videos/movie.mp4 "
! lumaro_log_has "move disc" || fail "the cancelled download was moved"

step "Put away by hand, big.bin teaches its site's route; the next downloads from the site are proposed it"
mv "$downloads/big.bin" "$kept/"
wait_until 15 lumaro_log_has "learn big.bin → $kept: created" || fail "nothing was learned from moving big.bin"
chromium_get "second.bin?rate=4194304"
wait_until 60 lumaro_log_has "arrive second.bin " || fail "second.bin did not arrive"
wait_until 60 eval 'grep -F -e "arrive second.bin" -e "site second.bin" "$LUMARO_LOG_FILE" | grep -q "Kept \[From "' ||
    fail "second.bin from Chromium was not proposed the site's route"
firefox_get "$site/third.bin?rate=4194304"
wait_until 60 lumaro_log_has "arrive third.bin " || fail "third.bin did not arrive"
wait_until 60 eval 'grep -F -e "arrive third.bin" -e "site third.bin" "$LUMARO_LOG_FILE" | grep -q "Kept \[From "' ||
    fail "third.bin from Firefox was not proposed the site's route"
grep -E "(arrive|site) (second|third).bin" "$LUMARO_LOG_FILE"
wait_until 15 tag_shown && x11_shot tag-from-site
no_partial_arrived
echo "--- the downloads as Lumaro saw them:"
grep -E "^.*(arrive|site|move|learn) " "$LUMARO_LOG_FILE" | cut -c1-200

lumaro_stop
echo "passed"
