#!/usr/bin/env bash
# Downloads as wget and curl write them: straight into the final name, from a server on 127.0.0.1
# that sends half the file, stalls for 5 s, then sends the rest. The half-written file gets no tag
# and never arrives; the finished one gets exactly one tag, after the last byte, with the server's
# address as its site.
. "$LUMARO_SOURCE/Tests/Support/x11/session.sh"

x11_require wget curl python3
x11_start --tray --compositor
lumaro_home
downloads="$LUMARO_HOME_DIR/Downloads"
lumaro_write_state
lumaro_set_settings '{"tagSeconds": 4}'

size=4000000
cat >"$X11_TMP/server.py" <<'PY'
# Serves any path as `size` bytes at `rate` bytes a second, stalling `stall` seconds halfway.
import http.server, os, sys, time

port_file, size, rate, stall = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
block = bytes(range(256)) * 256

class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        sent, stalled = 0, False
        while sent < size:
            if not stalled and sent >= size // 2:
                self.wfile.flush()
                time.sleep(stall)
                stalled = True
            n = min(len(block), size - sent, size // 2 - sent if sent < size // 2 else size)
            self.wfile.write(block[:n])
            sent += n
            time.sleep(n / rate)

    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".new", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".new", port_file)
server.serve_forever()
PY
python3 "$X11_TMP/server.py" "$X11_TMP/port" "$size" 2000000 5 &
x11_pids+=("$!")
wait_until 15 test -s "$X11_TMP/port" || fail "the local server did not start"
port=$(cat "$X11_TMP/port")
python3 - "$X11_TMP/expected" "$size" <<'PY'
import sys
block = bytes(range(256)) * 256
size = int(sys.argv[2])
data = (block * (size // len(block) + 1))[: size // 2]
rest = size - size // 2
data += (block * (rest // len(block) + 1))[:rest]
open(sys.argv[1], "wb").write(data)
PY

lumaro_start
x11_focus_terminal
xdotool mousemove --sync 20 450
x11_tag_shown() { x11_has_window "Lumaro Tags"; }

# download <name> <command…>: runs the download in the background and watches Lumaro until it ends.
download() {
    local name=$1
    shift
    step "$name: half, a 5 s stall, then the rest"
    local started
    started=$(date +%s%N)
    "$@" &
    local client=$!
    while kill -0 "$client" 2>/dev/null; do
        lumaro_log_has "arrive $name" && fail "$name arrived while it was still being downloaded"
        x11_tag_shown && fail "a tag came up while $name was still being downloaded"
        sleep 0.1
    done
    wait "$client" || fail "the download of $name failed"
    local done_at
    done_at=$(date +%s%N)
    echo "the download took $(((done_at - started) / 1000000)) ms"
    cmp -s "$downloads/$name" "$X11_TMP/expected" || fail "$name is not the file the server sent"

    wait_until 15 x11_tag_shown || fail "no tag for $name"
    echo "the tag came $((($(date +%s%N) - done_at) / 1000000)) ms after the last byte"
    x11_shot "$name"
    lumaro_log_has "arrive $name kind=archive host=127.0.0.1 " || fail "$name did not arrive from 127.0.0.1"
    wait_until 15 eval '! x11_tag_shown' || fail "the tag for $name did not leave"
    [ "$(lumaro_log_count "arrive $name")" = 1 ] || fail "$name arrived more than once"
    [ -f "$downloads/$name" ] || fail "$name left Downloads"
}

cd "$downloads" || fail "no Downloads folder"
download wget-tool.tar.gz wget -q --xattr "http://127.0.0.1:$port/wget-tool.tar.gz"
download curl-tool.tar.gz curl -sS --xattr -O "http://127.0.0.1:$port/curl-tool.tar.gz"
cd / || true

read -r x y _ _ <<<"$(x11_geometry "$(x11_window "Lumaro Board")")"
count=$(x11_read_text $((x + 62 + 160)) $((y + 44 + 10)) 110 24)
[[ "$count" == *"2 WAITING"* ]] || fail "the tab's count reads \"$count\", not 2 WAITING"

lumaro_stop
echo "passed"
