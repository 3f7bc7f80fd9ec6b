#!/bin/sh
# The desktop's media controls, whole program: on a session bus of the test's
# own, two players at once take two names, and Quit ends each with 0; with no
# session bus a player runs, starts no bus and says nothing of it.
# usage: mpris.sh CORVANITE MEDIA_DIR
set -eu
app=$1 media=$2
. "$(dirname "$0")/xdo.sh"
test_prologue "log*"

start_session_bus
export CORVANITE_AD_HOST=127.0.0.1:1 QT_QPA_PLATFORM=xcb

players() { playerctl -l 2>/dev/null | grep -c '^corvanite' || true; }
wait_players() { # N: up to 10 s
    for _ in $(seq 100); do [ "$(players)" -eq "$1" ] && return 0; sleep 0.1; done
    fail "expected $1 players, playerctl lists: $(playerctl -l 2>&1)"
}
# Quit NAME PID: the call, then the process ends with 0 within 10 s.
quit_and_wait() {
    dbus-send --session --print-reply --dest="$1" /org/mpris/MediaPlayer2 \
        org.mpris.MediaPlayer2.Quit > /dev/null || fail "Quit to $1 was refused"
    for _ in $(seq 200); do kill -0 "$2" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$2" 2>/dev/null && fail "$1 still running 10 s after Quit"
    status=0
    wait "$2" || status=$?
    [ "$status" -eq 0 ] || fail "$1 ended with $status after Quit"
}

step "two players, two names"
"$app" > "$work/log1" 2>&1 &
pid=$!
wait_players 1
"$app" > "$work/log2" 2>&1 &
pid2=$!
wait_players 2
names=$(playerctl -l)
echo "$names"
echo "$names" | grep -qx corvanite || fail "no plain name"
echo "$names" | grep -qx "corvanite.instance$pid2" || fail "the second is not instance$pid2"

step "the second plays through the bus, Quit ends it with 0"
playerctl --player="corvanite.instance$pid2" open "file://$media/long.mp4"
for _ in $(seq 100); do
    [ "$(playerctl --player="corvanite.instance$pid2" status 2>/dev/null)" = Playing ] && break
    sleep 0.1
done
[ "$(playerctl --player="corvanite.instance$pid2" status)" = Playing ] || fail "did not play"
[ "$(playerctl --player=corvanite status)" = Stopped ] || fail "the first one played too"
quit_and_wait "org.mpris.MediaPlayer2.corvanite.instance$pid2" "$pid2"
pid2=""
wait_players 1
quit_and_wait org.mpris.MediaPlayer2.corvanite "$pid"
pid=""

step "no session bus: the player runs and says nothing of it"
kill "$bus_pid"
bus_pid=""
mkdir -p "$work/runtime" "$work/trace"
chmod 700 "$work/runtime"
# strace follows every process the player runs, to tell whether one of them
# runs a bus: what else runs on the machine is not ours to count.
env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work/runtime" \
    strace -f -ff -qq --seccomp-bpf -o "$work/trace/t" -e trace=execve "$app" > "$work/log3" 2>&1 &
pid=$!
main=$(find_window '^Corvanite$') || fail "main window did not appear"
# Nothing the player runs may start one either (libdbus would autolaunch
# through dbus-launch where it is installed): its page helper is told "none".
helper=""
for _ in $(seq 100); do
    helper=$(for p in $(descendants "$pid"); do
        [ "$(cat "/proc/$p/comm" 2> /dev/null)" = corvanite-page ] && echo "$p"
    done | head -n 1)
    [ -n "$helper" ] && break
    sleep 0.1
done
[ -n "$helper" ] || fail "the page helper did not start"
tr '\0' '\n' < "/proc/$helper/environ" | grep -qx 'DBUS_SESSION_BUS_ADDRESS=disabled:' ||
    fail "the page helper may start a session bus"
grep -i -E "dbus|mpris" "$work/log3" && fail "the player spoke of the bus"
kill -0 "$pid" || fail "the player ended"
escape_and_wait "$main"
[ "$exit_status" -eq 0 ] || fail "Esc ended with $exit_status"
/usr/bin/python3 "$(dirname "$0")/traced.py" ran "$work/trace/t" "$PWD" |
    grep -E '/dbus-(daemon|launch)$' && fail "the player ran a bus"
echo "1 passed, 0 failed"
