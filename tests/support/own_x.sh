#!/bin/sh
# Runs a test on an X server of its own (a private Xvfb, numbered by the
# server itself), so that it can run beside tests on the shared one.
# usage: own_x.sh COMMAND [ARG...]
set -u
fifo_dir=$(mktemp -d "${TMPDIR:-/tmp}/own_x.XXXXXX")
trap 'kill "$xvfb" 2> /dev/null; wait "$xvfb" 2> /dev/null; rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/display"
# One server of the run starts at a time: two that look for a free number
# at once could both take it, and the one that ends first takes the other's
# socket with it. The lock is the run's (own_folders.sh names its folder).
exec 8> "${CORVANITE_TEST_ROOT:-${TMPDIR:-/tmp}}/.x-start"
flock 8
# No reset when the last client leaves: a client connecting during one (the
# player while a poll's xdotool disconnects) is refused.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3> "$fifo_dir/display" 8>&- \
    > "$fifo_dir/xvfb.log" 2>&1 &
xvfb=$!
# The server writes its display number once it accepts clients.
read -r number < "$fifo_dir/display" || { echo "own_x: Xvfb did not start" >&2; exit 1; }
exec 8>&-
status=0
DISPLAY=":$number" "$@" || status=$?
# A test that failed says how its server fared.
if [ "$status" -ne 0 ]; then
    kill -0 "$xvfb" 2> /dev/null && echo "own_x: Xvfb :$number still runs" ||
        echo "own_x: Xvfb :$number has ended"
    tail -n 20 "$fifo_dir/xvfb.log"
fi
exit "$status"
