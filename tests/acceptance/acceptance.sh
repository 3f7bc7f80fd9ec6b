#!/bin/sh
# The whole program as a user runs it: its own process, driven from outside
# through the X server with xdotool. Needs DISPLAY (the test command's Xvfb).
# usage: acceptance.sh CORVANITE PAGE_SERVER MEDIA_DIR
set -eu
app=$1 page_server=$2 media=$3
. "$(dirname "$0")/xdo.sh"
test_prologue "corvanite.log"
log=$work/corvanite.log

start_server 9 "$page_server"
server_pid=$started_pid port=$started_port

# Live (not zombie) processes of the page: our helper and Chromium's.
page_processes() {
    ps -eo stat=,args= | awk '$1 !~ /^Z/' | grep -c -E '[c]orvanite-page|[Q]tWebEngineProcess' || true
}
before=$(page_processes)
step "start"
CORVANITE_AD_HOST="127.0.0.1:$port" QT_QPA_PLATFORM=xcb \
QT_LOGGING_RULES="corvanite.engine.trace.debug=true" "$app" > "$log" 2>&1 &
pid=$!
main=$(find_window '^Corvanite$') ||
    fail "main window did not appear"
find_window '^Dialog$' > /dev/null ||
    fail "advertisement window did not appear"

step "Media > Open file, type the path, Enter"
eval "$(xdotool getwindowgeometry --shell "$main")"
open_file_dialog "$main"
answer_file_dialog "$media/long.mp4"
sleep 3
grep -q "VLC_EVT_TIME_CHANGED: new_time [0-9]*\[ms\]" "$log" || fail "no time-changed trace"

step "the video is drawn in the video area"
import -window "$main" "$work/main.png"
if [ -n "${CORVANITE_SCREENSHOT:-}" ]; then import -window root "$CORVANITE_SCREENSHOT"; fi
# Centre of the video area: 7 px margins, 127 px below it, under the menu bar.
cx=$((WIDTH / 2)) cy=$(( (HEIGHT - 127) / 2 ))
pixel=$(convert "$work/main.png" -format "%[fx:int(255*p{$cx,$cy}.r)] %[fx:int(255*p{$cx,$cy}.g)] %[fx:int(255*p{$cx,$cy}.b)]" info:)
echo "video pixel: $pixel (clip is 240 128 32)"
set -- $pixel
[ "$1" -gt 190 ] && [ "$2" -gt 80 ] && [ "$2" -lt 180 ] && [ "$3" -lt 90 ] ||
    fail "video area does not show the clip: $pixel"

step "the page helper killed: the player plays on"
# The player's own helper, never another program's.
for _ in $(seq 100); do pgrep -P "$pid" -x corvanite-page > /dev/null && break; sleep 0.1; done
helper=$(pgrep -P "$pid" -x corvanite-page) || fail "no page helper running"
find_window '^Dialog$' > /dev/null || fail "no page window"
kill -9 $helper
lines=$(grep -c "VLC_EVT_TIME_CHANGED" "$log")
sleep 1.5
kill -0 "$pid" || fail "the player died with its helper"
[ "$(grep -c "VLC_EVT_TIME_CHANGED" "$log")" -gt "$lines" ] || fail "playback stopped with the helper"
find_window '^Dialog$' > /dev/null || fail "the page window went with its helper"

step "Capture to a path"
xdotool windowfocus --sync "$main" 2>/dev/null || true
sleep 0.3
# Tab order: Play, Pause, Stop, Mute, Open, position, volume, Capture.
xdotool key Tab Tab Tab Tab Tab Tab Tab
xdotool key space
answer_file_dialog "$work/shot.png"
for _ in $(seq 100); do [ -s "$work/shot.png" ] && break; sleep 0.1; done
sleep 0.3
size=$(identify -format "%m %w %h" "$work/shot.png" 2>/dev/null) || fail "no snapshot written"
[ "$size" = "PNG 640 480" ] || fail "snapshot is $size"
lines=$(grep -c "VLC_EVT_TIME_CHANGED" "$log")
[ "$lines" -ge 10 ] || fail "only $lines trace lines"

step "Esc closes with exit code 0"
escape_and_wait "$main"
[ "$exit_status" -eq 0 ] || fail "exit code $exit_status"
sleep 1
after=$(page_processes)
[ "$after" -le "$before" ] || fail "page processes left behind: $before before, $after after"
ps -eo stat=,comm= | awk '$1 !~ /^Z/ && $2 == "corvanite"' | grep -q . &&
    fail "a corvanite process is left behind"
grep -i -E "webengine|chromium|qt.webenginecontext|\[[0-9:/.]*ERROR" "$log" &&
    fail "the player printed the web engine's output"

step "Esc while libvlc waits on a dead server: the program ends at once"
start_server 8 "$page_server" --dead
dead_pid=$started_pid dead_port=$started_port
CORVANITE_AD_HOST="127.0.0.1:$port" QT_QPA_PLATFORM=xcb "$app" > "$log" 2>&1 &
pid=$!
main=$(find_window '^Corvanite$') || fail "main window did not appear"
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool mousemove --window "$main" 20 10 click 1
sleep 0.5
xdotool key Down Down Down Return
find_window '^Open media$' > /dev/null || fail "stream dialog did not appear"
xdotool type --delay 5 "rtsp://127.0.0.1:$dead_port/live"
xdotool key Return
wait_gone '^Open media$'
sleep 1.5
start=$(date +%s%N)
escape_and_wait "$main"
took=$(( ($(date +%s%N) - start) / 1000000 ))
echo "ended $took ms after Esc, exit code $exit_status"
[ "$exit_status" -eq 0 ] || fail "exit code $exit_status"
[ "$took" -lt 1500 ] || fail "ending took $took ms"
kill "$dead_pid" 2>/dev/null || true

step "the player killed: nothing of the page is left within a second"
CORVANITE_AD_HOST="127.0.0.1:$port" QT_QPA_PLATFORM=xcb "$app" > "$log" 2>&1 &
pid=$!
find_window '^Dialog$' > /dev/null || fail "advertisement window did not appear"
for _ in $(seq 100); do [ "$(page_processes)" -gt "$before" ] && break; sleep 0.1; done
[ "$(page_processes)" -gt "$before" ] || fail "the page helper did not start"
sleep 2
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=""
sleep 1
after=$(page_processes)
[ "$after" -le "$before" ] || fail "page processes left behind a killed player: $after"
echo "1 passed, 0 failed"
