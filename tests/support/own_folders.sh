#!/bin/sh
# Runs a test with a home, configuration, cache, runtime and temporary folder
# of its own, below CORVANITE_TEST_ROOT (the test command's folder, which it
# removes at the end) or, run by hand, below the build's folder: what Qt,
# libpulse, libvlc or Chromium write on the test's behalf stays there.
# usage: own_folders.sh DEFAULT_ROOT NAME COMMAND [ARG...]
set -eu
base=${CORVANITE_TEST_ROOT:-$1}
root=$base/$2
shift 2
rm -rf "$root"
mkdir -p "$root/home" "$root/config" "$root/cache" "$root/data" "$root/state"
# libpulse and Qt refuse a runtime folder that others may enter.
mkdir -m 700 "$root/runtime"
# The temporary folder's name is short, as the machine's is (tests show
# paths in it in the window's 80-character title); "tmp" leads to it.
tmp=$(mktemp -d "$base/t.XXXXXX")
ln -s "$tmp" "$root/tmp"
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache" \
    XDG_DATA_HOME="$root/data" XDG_STATE_HOME="$root/state" XDG_RUNTIME_DIR="$root/runtime" \
    TMPDIR="$tmp" CORVANITE_OWN_TEMP=1 CORVANITE_TEST_ROOT="$base"
exec "$@"
