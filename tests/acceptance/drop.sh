#!/bin/sh
# A file dragged from another program onto the player, through the X server
# (XDND), as a user drags one from a file manager: the clip plays.
# usage: drop.sh CORVANITE DRAG_SOURCE MEDIA_DIR
set -eu
app=$1 source=$2 media=$3
. "$(dirname "$0")/xdo.sh"
test_prologue "log"

# A name with a space and non-ASCII letters, as file managers hand them over.
clip="$work/my clip é.mp4"
cp "$media/long.mp4" "$clip"
url="file://$(printf '%s' "$clip" | sed 's/ /%20/g; s/é/%C3%A9/g')"

echo "== drag $url onto the video area"
CORVANITE_AD_HOST=127.0.0.1:1 QT_QPA_PLATFORM=xcb \
QT_LOGGING_RULES="corvanite.engine.trace.debug=true" "$app" > "$work/log" 2>&1 &
pid=$!
main=$(find_window '^Corvanite$') || fail "main window did not appear"
"$source" "$url" > "$work/source" 2>/dev/null &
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
for _ in $(seq 50); do [ -s "$work/source" ] && break; sleep 0.1; done
echo "drag source: $(cat "$work/source")"
[ "$(cat "$work/source")" = dropped ] || fail "the player did not take the drop"
for _ in $(seq 100); do grep -q "VLC_EVT_TIME_CHANGED" "$work/log" && break; sleep 0.1; done
grep -q "VLC_EVT_TIME_CHANGED" "$work/log" || fail "the dropped clip does not play"
kill -0 "$pid" || fail "the player died"
echo "1 passed, 0 failed"
