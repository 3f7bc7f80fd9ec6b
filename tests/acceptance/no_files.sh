#!/bin/sh
# A whole run in a fresh, empty home: the page loads, a clip plays, a snapshot
# is taken, the player ends. Afterwards the snapshot is the only new file in
# the home, the XDG folders and the temporary folders (no shader cache of
# libvlc's OpenGL output, nothing under ~/.dbus).
# usage: no_files.sh CORVANITE PAGE_SERVER MEDIA_DIR
set -eu
app=$1 page_server=$2 media=$3
. "$(dirname "$0")/xdo.sh"
test_prologue "log"

start_server 9 "$page_server"
server_pid=$started_pid port=$started_port

mkdir -p "$work/home" "$work/tmp" "$work/runtime" "$work/out" "$work/cache"
chmod 700 "$work/runtime"
# What /tmp holds before, to tell what the run adds there.
ls -A /tmp | sort > "$work/tmp-before"

step "a run in an empty home"
# No session bus in the environment: the player must not start one.
daemons() { { pgrep -x dbus-daemon; pgrep -x dbus-launch; } | wc -l; }
daemons_before=$(daemons)
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u MESA_SHADER_CACHE_DISABLE \
    -u DBUS_SESSION_BUS_ADDRESS \
    XDG_CACHE_HOME="$work/cache" \
    HOME="$work/home" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" \
    CORVANITE_AD_HOST="127.0.0.1:$port" QT_QPA_PLATFORM=xcb \
    QT_LOGGING_RULES="corvanite.engine.trace.debug=true" "$app" > "$work/log" 2>&1 &
pid=$!
main=$(find_window '^Corvanite$') || fail "main window did not appear"
find_window '^Dialog$' > /dev/null || fail "advertisement window did not appear"
sleep 3 # the page loads
open_file_dialog "$main"
answer_file_dialog "$media/long.mp4"
sleep 2
grep -q "VLC_EVT_TIME_CHANGED" "$work/log" || fail "the clip does not play"
xdotool windowfocus --sync "$main" 2>/dev/null || true
sleep 0.3
xdotool key Tab Tab Tab Tab Tab Tab Tab space
answer_file_dialog "$work/out/shot.png"
for _ in $(seq 100); do [ -s "$work/out/shot.png" ] && break; sleep 0.1; done
[ -s "$work/out/shot.png" ] || fail "no snapshot"
escape_and_wait "$main"
sleep 1

step "what the run left"
left=$(cd "$work" && find home tmp out cache -mindepth 1 | sort)
echo "$left"
ls -A /tmp | sort > "$work/tmp-after"
added=$(comm -13 "$work/tmp-before" "$work/tmp-after")
[ -z "$added" ] || fail "new in /tmp: $added"
[ "$left" = "out/shot.png" ] || fail "files other than the snapshot were written"
[ "$(daemons)" -le "$daemons_before" ] || fail "a session bus outlived the player"
echo "1 passed, 0 failed"
