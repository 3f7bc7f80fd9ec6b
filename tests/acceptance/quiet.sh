#!/bin/sh
# Half a minute of a clip with sound, on a machine with no sound device and
# no session bus: the player, its page helper and libvlc say next to nothing
# on stderr (libvlc's log is the player's, and quiet; each audio block's
# failed output would otherwise print its lines again). With CORVANITE_VLC_LOG
# set, libvlc's lines are there, each once, then counted.
# usage: quiet.sh CORVANITE PAGE_SERVER MEDIA_DIR
set -eu
app=$1 page_server=$2 media=$3
. "$(dirname "$0")/xdo.sh"
test_prologue "out"

start_server 9 "$page_server" 2> /dev/null
server_pid=$started_pid port=$started_port

grew() { test "$(wc -l < "$work/out")" -gt "$1"; }

# Plays the clip for SECONDS with the environment given, stderr to FILE.
# usage: play_for SECONDS FILE [VAR=VALUE...]
play_for() {
    seconds=$1 out=$2
    shift 2
    env -u DBUS_SESSION_BUS_ADDRESS CORVANITE_AD_HOST="127.0.0.1:$port" \
        QT_LOGGING_RULES="corvanite.engine.trace.debug=true" "$@" "$app" > "$work/out" 2>&1 &
    pid=$!
    main=$(find_window '^Corvanite$') || fail "main window did not appear"
    open_file_dialog "$main"
    answer_file_dialog "$media/sound.mp4"
    poll 100 grep -q "VLC_EVT_TIME_CHANGED" "$work/out" || fail "the clip does not play"
    sleep "$seconds"
    # Still playing at the end: the time keeps coming.
    lines=$(wc -l < "$work/out")
    poll 30 grew "$lines" || fail "playback stopped"
    escape_and_wait "$main"
    [ "$exit_status" -eq 0 ] || fail "exit status $exit_status"
    # The time trace the test asked for is not the player's to count.
    grep -v "VLC_EVT_TIME_CHANGED" "$work/out" > "$out" || true
}

step "30 s of playback"
play_for 30 "$work/err"
bytes=$(wc -c < "$work/err")
echo "stderr: $bytes bytes"
cat "$work/err"
[ "$bytes" -lt 2048 ] || fail "stderr took $bytes bytes in 30 s"

step "libvlc's log asked for"
play_for 3 "$work/verbose" CORVANITE_VLC_LOG=1
grep -q "^corvanite: libvlc " "$work/verbose" || fail "no libvlc line with CORVANITE_VLC_LOG"
# Each line once: the same text never stands twice.
dups=$(grep "^corvanite: libvlc " "$work/verbose" | sort | uniq -d | head -n 3)
[ -z "$dups" ] || fail "lines repeated: $dups"
echo "libvlc's log: $(grep -c '^corvanite: libvlc ' "$work/verbose") distinct lines, $(grep -c 'repeated' "$work/verbose") counts"
echo "2 passed, 0 failed"
