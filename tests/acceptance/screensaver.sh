#!/bin/sh
# The screen saver is held off while video plays: on a session bus of the
# test's own, a stand-in screen saver records Inhibit and UnInhibit while the
# player plays, pauses, plays, stops, plays and closes.
# usage: screensaver.sh CORVANITE STANDIN MEDIA_DIR
set -eu
app=$1 standin=$2 media=$3
. "$(dirname "$0")/xdo.sh"
test_prologue "calls log"

start_session_bus
mkfifo "$work/keep"
"$standin" < "$work/keep" > "$work/calls" &
saver_pid=$!
exec 9> "$work/keep"
for _ in $(seq 50); do grep -q ready "$work/calls" && break; sleep 0.1; done
grep -q ready "$work/calls" || fail "the stand-in did not start"

count() { grep -c "^$1 " "$work/calls" || true; }
expect() { # NAME N: wait up to 5 s for N calls of NAME in all
    for _ in $(seq 50); do [ "$(count "$1")" -ge "$2" ] && return 0; sleep 0.1; done
    fail "expected $2 $1 calls, saw $(count "$1")"
}
key_on_main() {
    xdotool windowfocus --sync "$main" 2>/dev/null || true
    xdotool key "$@"
}

step "playing holds the screen saver off"
CORVANITE_AD_HOST=127.0.0.1:1 QT_QPA_PLATFORM=xcb "$app" > "$work/log" 2>&1 &
pid=$!
main=$(find_window '^Corvanite$') || fail "main window did not appear"
[ "$(count Inhibit)" -eq 0 ] || fail "inhibited before anything played"
open_file_dialog "$main"
answer_file_dialog "$media/long.mp4"
expect Inhibit 1
# Focus order from Play: Play, Pause, Stop.
step "Pause releases it, Pause again takes it"
key_on_main Tab space
expect UnInhibit 1
key_on_main space
expect Inhibit 2
step "Stop releases it, Play takes it"
key_on_main Tab space
expect UnInhibit 2
key_on_main shift+Tab shift+Tab space
expect Inhibit 3
step "closing releases it"
escape_and_wait "$main"
expect UnInhibit 3
cat "$work/calls"
[ "$(count Inhibit)" -eq "$(count UnInhibit)" ] || fail "calls do not pair up"
echo "1 passed, 0 failed"
