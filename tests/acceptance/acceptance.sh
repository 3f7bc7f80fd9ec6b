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

# The player's page helper has started Chromium's processes below it.
page_running() { descendants "$pid" | xargs -r ps -o args= -p | grep -q QtWebEngineProcess; }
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
poll 100 grep -q "VLC_EVT_TIME_CHANGED: new_time [0-9]*\[ms\]" "$log" || fail "no time-changed trace"

step "the video is drawn in the video area"
# Centre of the video area: 7 px margins, 127 px below it, under the menu bar.
cx=$((WIDTH / 2)) cy=$(( (HEIGHT - 127) / 2 ))
video_pixel() {
    import -window "$main" "$work/main.png"
    pixel=$(convert "$work/main.png" -format "%[fx:int(255*p{$cx,$cy}.r)] %[fx:int(255*p{$cx,$cy}.g)] %[fx:int(255*p{$cx,$cy}.b)]" info:)
    set -- $pixel
    [ "$1" -gt 190 ] && [ "$2" -gt 80 ] && [ "$2" -lt 180 ] && [ "$3" -lt 90 ]
}
poll 30 video_pixel || video_pixel || true
echo "video pixel: $pixel (clip is 240 128 32)"
if [ -n "${CORVANITE_SCREENSHOT:-}" ]; then import -window root "$CORVANITE_SCREENSHOT"; fi
video_pixel || fail "video area does not show the clip: $pixel"

step "the playback process has no display and no connection to the X server"
play_pid=$(pgrep -P "$pid" -x corvanite-play) || fail "no playback process"
if tr '\0' '\n' < "/proc/$play_pid/environ" | grep -q '^DISPLAY='; then
    fail "the playback process was told the display"
fi
# The X server's ends of its unix sockets (ss -xp: local address, inode,
# peer, peer's inode, process), and the peers of the playback process's.
x_ends=$(ss -xpn | awk '/Xvfb|"X"|Xorg/ {print $6}' | sort -u)
play_peers=$(ss -xpn | awk -v p="pid=$play_pid," 'index($0, p) {print $8}' | sort -u)
[ -n "$x_ends" ] || fail "ss shows no socket of the X server"
for peer in $play_peers; do
    echo "$x_ends" | grep -qx "$peer" && fail "the playback process is connected to the X server"
done

step "the page helper killed: the player plays on"
# The player's own helper, never another program's.
poll 100 page_running || fail "no page running"
helper=$(pgrep -P "$pid" -x corvanite-page) || fail "no page helper running"
find_window '^Dialog$' > /dev/null || fail "no page window"
# The helper and Chromium's processes below it, which must all go with it.
ours=$(descendants "$pid")
kill -9 $helper
lines=$(grep -c "VLC_EVT_TIME_CHANGED" "$log")
played_on() { [ "$(grep -c "VLC_EVT_TIME_CHANGED" "$log")" -gt $((lines + 2)) ]; }
poll 50 played_on || fail "playback stopped with the helper"
kill -0 "$pid" || fail "the player died with its helper"
find_window '^Dialog$' > /dev/null || fail "the page window went with its helper"

step "Capture to a path"
xdotool windowfocus --sync "$main" 2>/dev/null || true
sleep 0.3
# Tab order: Play, Pause, Stop, Mute, Open, position, volume, Capture.
xdotool key Tab Tab Tab Tab Tab Tab Tab
xdotool key space
answer_file_dialog "$work/shot.png"
# Whole once libvlc has written all of it.
shot_written() { [ "$(identify -format "%m %w %h" "$work/shot.png" 2> /dev/null)" = "PNG 640 480" ]; }
poll 100 shot_written ||
    fail "snapshot is $(identify -format "%m %w %h" "$work/shot.png" 2>&1 || true)"
# Capture leaves the playback running: time goes on after the snapshot.
lines=$(grep -c "VLC_EVT_TIME_CHANGED" "$log")
poll 50 played_on || fail "playback stopped after the capture ($lines trace lines)"

step "Esc closes with exit code 0"
# What the player ran: the killed helper's processes, and what runs now.
ours="$ours $(descendants "$pid")"
escape_and_wait "$main"
[ "$exit_status" -eq 0 ] || fail "exit code $exit_status"
# Within a second, nothing of what it ran is left.
gone() { [ -z "$(alive $ours)" ]; }
poll 10 gone || fail "processes left behind: $(alive $ours | xargs -r ps -o pid=,args= -p)"
grep -i -E "webengine|chromium|qt.webenginecontext|\[[0-9:/.]*ERROR" "$log" &&
    fail "the player printed the web engine's output"

start_server 8 "$page_server" --dead
dead_pid=$started_pid dead_port=$started_port
for way in Esc SIGTERM; do
step "$way while libvlc waits on a dead server: the program ends at once, leaving nothing"
CORVANITE_AD_HOST="127.0.0.1:$port" QT_QPA_PLATFORM=xcb "$app" > "$log" 2>&1 &
pid=$!
main=$(find_window '^Corvanite$') || fail "main window did not appear"
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool mousemove --window "$main" 20 10 click 1
sleep 0.5
xdotool key Down Down Down Return
stream=$(find_window '^Open media$') || fail "stream dialog did not appear"
# No window manager gives the new dialog the focus: a click would. Inside
# it, the focus starts on OK; Shift+Tab takes it back to the address box.
xdotool windowfocus --sync "$stream" 2> /dev/null || true
sleep 0.3
xdotool key shift+Tab
xdotool type --delay 5 "rtsp://127.0.0.1:$dead_port/live"
xdotool key Return
wait_gone '^Open media$'
# libvlc has connected to the dead server and waits for its answer.
connected() { ss -Htn state established "( dport = :$dead_port )" | grep -q .; }
poll 100 connected || fail "libvlc did not connect to the server"
ours=$(descendants "$pid")
start=$(date +%s%N)
if [ "$way" = Esc ]; then
    escape_and_wait "$main"
else
    kill -TERM "$pid"
    exit_status=0
    wait "$pid" || exit_status=$?
    pid=""
fi
took=$(( ($(date +%s%N) - start) / 1000000 ))
echo "ended $took ms after $way, exit code $exit_status"
[ "$exit_status" -eq 0 ] || fail "exit code $exit_status"
[ "$took" -lt 1500 ] || fail "ending took $took ms"
poll 10 gone || fail "processes left behind: $(alive $ours | xargs -r ps -o pid=,args= -p)"
disconnected() { ! connected; }
poll 10 disconnected || fail "a connection to the dead server is left"
done
kill "$dead_pid" 2>/dev/null || true

step "the player killed: nothing of the page is left within a second"
CORVANITE_AD_HOST="127.0.0.1:$port" QT_QPA_PLATFORM=xcb "$app" > "$log" 2>&1 &
pid=$!
find_window '^Dialog$' > /dev/null || fail "advertisement window did not appear"
poll 100 page_running || fail "the page helper did not start Chromium"
ours=$(descendants "$pid")
killed=$pid
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=""
poll 10 gone || fail "left behind a killed player: $(alive $ours | xargs -r ps -o pid=,args= -p)"

step "the player killed: its playback folder goes at the next start"
# The engine's folder for its playback process, named after the player.
base=${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}
killed_folder() { ls -d "$base/corvanite-play-$killed-"* > /dev/null 2>&1; }
killed_folder || fail "no playback folder of the killed player in $base"
CORVANITE_AD_HOST=127.0.0.1:1 QT_QPA_PLATFORM=xcb "$app" > "$log" 2>&1 &
pid=$!
main=$(find_window '^Corvanite$') || fail "main window did not appear"
no_killed_folder() { ! killed_folder; }
poll 50 no_killed_folder || fail "the killed player's playback folder is left"
escape_and_wait "$main"
echo "1 passed, 0 failed"
