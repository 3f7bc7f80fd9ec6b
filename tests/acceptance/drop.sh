#!/bin/sh
# Links dragged from another program onto the player, through the X server
# (XDND), as a user drags one from a file manager or a browser: a file, and
# an http address whose name is percent-encoded. Each plays; the address
# reaches the server as it was given, still encoded.
# usage: drop.sh CORVANITE DRAG_SOURCE MEDIA_DIR
set -eu
app=$1 source=$2 media=$3
. "$(dirname "$0")/xdo.sh"
test_prologue "log"

# drop URL: drags URL from the drag source onto the video area of a new
# player, which must take it and play it.
drop() {
    : > "$work/log"
    CORVANITE_AD_HOST=127.0.0.1:1 QT_QPA_PLATFORM=xcb \
    QT_LOGGING_RULES="corvanite.engine.trace.debug=true" "$app" > "$work/log" 2>&1 &
    pid=$!
    main=$(find_window '^Corvanite$') || fail "main window did not appear"
    : > "$work/source"
    "$source" "$1" > "$work/source" 2>/dev/null &
    source_pid=$!
    src=$(find_window '^DragSource$') || fail "drag source did not appear"
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$main")"
    tx=$((X + WIDTH / 2)) ty=$((Y + HEIGHT / 3))
    xdotool mousemove --window "$src" 100 75 mousedown 1
    sleep 0.3
    # Moves in steps, as a hand does: each one is an XdndPosition.
    for f in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((100 + (tx - 100) * f / 8)) $((95 + (ty - 95) * f / 8))
        sleep 0.1
    done
    sleep 0.3
    xdotool mouseup 1
    poll 50 test -s "$work/source"
    echo "drag source: $(cat "$work/source")"
    [ "$(cat "$work/source")" = dropped ] || fail "the player did not take the drop"
    poll 100 grep -q "VLC_EVT_TIME_CHANGED" "$work/log" || fail "the dropped $1 does not play"
    kill -0 "$pid" || fail "the player died"
    kill "$source_pid" 2> /dev/null || true
    escape_and_wait "$main"
    pid="" source_pid=""
}

# A name with a space and non-ASCII letters, as file managers hand them over.
step "a file"
clip="$work/my clip é.mp4"
cp "$media/long.mp4" "$clip"
drop "file://$(printf '%s' "$clip" | sed 's/ /%20/g; s/é/%C3%A9/g')"

# A browser's link to a file named "name with space ü.ts" on a loopback
# server, which logs each request line as it came.
step "an http link, percent-encoded"
mkdir "$work/site"
cp "$media/long.ts" "$work/site/name with space ü.ts"
(cd "$work/site" && exec python3 -u -m http.server 0 --bind 127.0.0.1) \
    > "$work/server" 2> "$work/requests" &
server_pid=$!
poll 50 grep -q "port" "$work/server" || fail "the http server did not start"
port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$work/server")
drop "http://127.0.0.1:$port/name%20with%20space%20%C3%BC.ts"
cat "$work/requests"
grep -q '"GET /name%20with%20space%20%C3%BC.ts HTTP/1.1" 200' "$work/requests" ||
    fail "the server was not asked for the encoded name"
echo "1 passed, 0 failed"
