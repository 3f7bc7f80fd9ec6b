#!/bin/sh
# The test command's check of what it leaves behind (scripts/leftovers.sh),
# with real X servers in a /tmp of the test's own (a private mount, as in a
# container or a system booted without systemd's tmpfiles): what the run's
# servers made is gone once they have ended, a server slow to exit is waited
# for, and what the run really left, it says.
# usage: tst_leftovers.sh SOURCE_DIR
set -eu
src=$1
if [ -z "${IN_OWN_TMP:-}" ]; then
    # A mount name space with a /tmp of its own; root's, or a user name space's.
    for how in "-m" "-rm"; do
        if unshare $how true 2> /dev/null; then
            IN_OWN_TMP=1 exec unshare $how sh "$0" "$@"
        fi
    done
    echo "SKIP: no mount name space here"
    exit 77
fi
# The scripts are read before /tmp is covered: the tree may lie below it.
own_x=$(cat "$src/tests/support/own_x.sh")
leftovers=$(cat "$src/scripts/leftovers.sh")
mount --make-rprivate / 2> /dev/null || true
mount -t tmpfs tmpfs /tmp
work=/tmp/.work
mkdir -p "$work/home" "$work/tmp"
printf '%s\n' "$own_x" > "$work/own_x.sh"
printf '%s\n' "$leftovers" > "$work/leftovers.sh"
export TMPDIR=$work/tmp CORVANITE_TEST_ROOT=$work
failed=0
check() { # NAME EXPECTED_STATUS [WANTED_OUTPUT]
    status=0
    out=$(sh "$work/leftovers.sh" after "$work/home" "$work/before" "$work") || status=$?
    if [ "$status" -ne "$2" ] || { [ $# -ge 3 ] && [ "$out" != "$3" ]; }; then
        echo "FAIL: $1: status $status, said: $out"
        failed=$((failed + 1))
    else
        echo "PASS: $1"
    fi
}
before() { sh "$work/leftovers.sh" before "$work/home" "$work/before"; }

# What it must let through: a server of the run's, started where /tmp has no
# sockets' folder, that has ended; one killed and not waited for.
[ ! -e /tmp/.X11-unix ] || { echo "FAIL: a fresh /tmp has .X11-unix"; exit 1; }
before
sh "$work/own_x.sh" true
check "no .X11-unix before a server of the run" 0
[ ! -e /tmp/.X11-unix ] || { echo "FAIL: .X11-unix was left"; failed=$((failed + 1)); }
before
Xvfb -displayfd 3 -nolisten tcp 3> "$work/display" > /dev/null 2>&1 &
xvfb=$!
while [ ! -s "$work/display" ]; do sleep 0.05; done
# As Debian's xvfb-run does: a kill, no wait, and the listing at once.
kill "$xvfb"
check "a server killed and not waited for" 0
wait "$xvfb" 2> /dev/null || true
# One that takes a second to go (a loaded machine): its lock outlives it.
before
echo "      77" > /tmp/.X77-lock
(sleep 1 && rm -f /tmp/.X77-lock) &
check "a server slow to exit" 0
wait
# The system's sockets' folder is the system's: left as it was.
mkdir -m 1777 /tmp/.X11-unix
before
sh "$work/own_x.sh" true
check "a system's .X11-unix" 0
[ -d /tmp/.X11-unix ] || { echo "FAIL: the system's .X11-unix went"; failed=$((failed + 1)); }

# What it must stop: whatever else the run made, in /tmp or the home.
before
touch /tmp/stray
check "a file in /tmp" 1 "/tmp/stray"
rm /tmp/stray
before
mkdir "$work/home/.cache"
check "a folder in the home" 1 "$work/home/.cache"
echo "$((6 - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
