#!/bin/sh
# A whole run in a fresh, empty home: the page loads, a clip plays, a snapshot
# is taken, the player ends. Afterwards the snapshot is the only new file in
# the home, the XDG folders and the temporary folders (no shader cache of
# libvlc's OpenGL output, nothing under ~/.dbus), and the only file anywhere
# that the player's processes created and left (strace follows all of them:
# what else runs on the machine is not ours to count). None of them runs a
# session bus.
# usage: no_files.sh CORVANITE PAGE_SERVER MEDIA_DIR
set -eu
app=$1 page_server=$2 media=$3
. "$(dirname "$0")/xdo.sh"
test_prologue "log"

start_server 9 "$page_server" 2> "$work/requests"
server_pid=$started_pid port=$started_port

mkdir -p "$work/home" "$work/tmp" "$work/runtime" "$work/out" "$work/cache" "$work/trace"
chmod 700 "$work/runtime"

step "a run in an empty home"
# No session bus in the environment: the player must not start one.
strace -f -ff -qq -y --seccomp-bpf -o "$work/trace/t" \
    -e trace=open,openat,creat,mkdir,mkdirat,mknod,mknodat,link,linkat,symlink,symlinkat,rename,renameat,renameat2,execve \
    env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u MESA_SHADER_CACHE_DISABLE \
    -u DBUS_SESSION_BUS_ADDRESS \
    XDG_CACHE_HOME="$work/cache" \
    HOME="$work/home" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" \
    CORVANITE_AD_HOST="127.0.0.1:$port" QT_QPA_PLATFORM=xcb \
    QT_LOGGING_RULES="corvanite.engine.trace.debug=true" "$app" > "$work/log" 2>&1 &
pid=$!
main=$(find_window '^Corvanite$') || fail "main window did not appear"
find_window '^Dialog$' > /dev/null || fail "advertisement window did not appear"
# The page loads: the server has answered its request.
poll 100 grep -q "ad_corvanite" "$work/requests" || fail "the page was not asked for"
open_file_dialog "$main"
answer_file_dialog "$media/long.mp4"
poll 100 grep -q "VLC_EVT_TIME_CHANGED" "$work/log" || fail "the clip does not play"
xdotool windowfocus --sync "$main" 2>/dev/null || true
sleep 0.3
xdotool key Tab Tab Tab Tab Tab Tab Tab space
answer_file_dialog "$work/out/shot.png"
for _ in $(seq 100); do [ -s "$work/out/shot.png" ] && break; sleep 0.1; done
[ -s "$work/out/shot.png" ] || fail "no snapshot"
escape_and_wait "$main"

step "what the run left"
left=$(cd "$work" && find home tmp out cache -mindepth 1 | sort)
echo "$left"
[ "$left" = "out/shot.png" ] || fail "files other than the snapshot were written"
traced="$(dirname "$0")/traced.py"
/usr/bin/python3 "$traced" created "$work/trace/t" "$PWD" > "$work/created"
# The trace sees what the player writes: the snapshot among it.
grep -qx "$work/out/shot.png" "$work/created" || fail "the trace missed the snapshot"
# The snapshot stays, and the sound system's own folder (libpulse's) is left
# to the sound system. /proc and /sys are the kernel's settings, not files
# (Chromium writes its renderers' oom_score_adj there when one starts).
kept=$(cat "$work/created" |
    while IFS= read -r f; do [ -e "$f" ] || [ -L "$f" ] && echo "$f"; done |
    grep -v -x -e "$work/out/shot.png" -e "/dev/null" -e "$work/runtime/pulse" |
    grep -v -e "^$work/runtime/pulse/" -e "^/proc/" -e "^/sys/" || true)
[ -z "$kept" ] || fail "the player's processes left: $kept"
/usr/bin/python3 "$traced" ran "$work/trace/t" "$PWD" | grep -E '/dbus-(daemon|launch)$' &&
    fail "the player ran a session bus"

step "no display"
# Started with no display to reach (a text console, ssh without X): one line
# saying what it needs, status 1, and nothing written.
mkdir "$work/bare"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/bare" TMPDIR="$work/bare" \
    XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/bare" XDG_CACHE_HOME="$work/bare" \
    timeout 60 "$app" > "$work/bare.out" 2> "$work/bare.err" || status=$?
[ "$status" -eq 1 ] || fail "with no display the player ended with $status, not 1"
[ ! -s "$work/bare.out" ] || fail "with no display the player wrote on stdout"
[ "$(cat "$work/bare.err")" = \
    "corvanite: no display; start it from a graphical session (X11, or Wayland with XWayland)" ] ||
    fail "with no display the player said: $(cat "$work/bare.err")"
[ -z "$(ls -A "$work/bare")" ] || fail "with no display the player wrote: $(ls -A "$work/bare")"
echo "1 passed, 0 failed"
