#!/bin/sh
# What the test command leaves behind in the user's home, /tmp and /dev/shm:
# only what the run made counts, and what the run's X servers made is gone
# once they have ended. (Xvfb makes /tmp/.X11-unix where the system did not,
# as systemd's tmpfiles do at boot, and removes its lock as it exits.)
#   leftovers.sh before HOME FILE        lists what is there now into FILE
#   leftovers.sh after HOME FILE EXCEPT  prints what is new since FILE (EXCEPT
#                                        left out); status 1 if anything is
# TMP_ROOT stands for /tmp, for the script's own test.
set -eu
tmp=${TMP_ROOT:-/tmp}
listing() {
    find "$tmp" /dev/shm -mindepth 1 -maxdepth 1 2> /dev/null || true
    find "$1" -mindepth 1 -maxdepth 3 -path "$PWD" -prune -o -print 2> /dev/null || true
}
case ${1:-} in
before)
    listing "$2" | sort > "$3"
    ;;
after)
    home=$2 before=$3 except=$4
    # An X server of the run that is still ending has its lock and socket
    # for a moment yet: waited for, up to 10 s.
    i=0
    while [ $i -lt 100 ] && listing "$home" | sort | comm -13 "$before" - |
        grep -q -e "^$tmp/\.X[0-9]*-lock\$"; do
        sleep 0.1
        i=$((i + 1))
    done
    # The sockets' folder, if the run's servers made it: gone once empty.
    if ! grep -q -x -e "$tmp/.X11-unix" "$before"; then
        rmdir "$tmp/.X11-unix" 2> /dev/null || true
    fi
    left=$(listing "$home" | sort | comm -13 "$before" - | grep -v -x -e "$except" || true)
    [ -z "$left" ] && exit 0
    echo "$left"
    exit 1
    ;;
*)
    echo "usage: leftovers.sh before|after ..." >&2
    exit 2
    ;;
esac
