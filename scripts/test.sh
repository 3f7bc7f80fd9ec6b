#!/bin/sh
# Installs what is missing, builds Corvanite with its tests and runs them all
# under a private X server (Xvfb): the tear-down tests built with
# AddressSanitizer, the event path built with ThreadSanitizer, then the whole
# suite in the normal build, then the Debian package built and run unpacked.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
# What the tests write is all ignored by git: the tree ends as it began.
tree_before=$(git status --porcelain 2>/dev/null || true)
# The run's own folder: each test's home, configuration, cache, runtime and
# temporary folders lie below it (tests/support/own_folders.sh), and so do
# those of this script's own steps (the package's tools); it goes at the end.
# What was in the user's home, /tmp and /dev/shm before is listed, so that
# only what this run made counts at the end.
sh scripts/leftovers.sh before "$HOME" "${TMPDIR:-/tmp}/corvanite-before.$$"
run_root=$(mktemp -d "${TMPDIR:-/tmp}/corvanite.XXXXXX")
mv "${TMPDIR:-/tmp}/corvanite-before.$$" "$run_root/.before"
trap 'rm -rf "$run_root"' EXIT
export CORVANITE_TEST_ROOT="$run_root"
mkdir -p "$run_root/.script/home" "$run_root/.script/tmp" "$run_root/.script/cache" "$run_root/.script/config"
mkdir -m 700 "$run_root/.script/runtime"
user_home=$HOME
export HOME="$run_root/.script/home" TMPDIR="$run_root/.script/tmp" \
    XDG_CACHE_HOME="$run_root/.script/cache" XDG_CONFIG_HOME="$run_root/.script/config" \
    XDG_RUNTIME_DIR="$run_root/.script/runtime"
# Chromium's sandbox refuses to run as root (CI is root): tests turn it off then.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
jobs=$(nproc)
# An X server of the phase's own, which has ended when the phase has (no
# reset when the last client leaves: one connecting meanwhile is refused).
run_x() { sh tests/support/own_x.sh "$@"; }
# How long each phase took, printed as it ends.
phase_start=$(date +%s)
phase_end() { now=$(date +%s); echo "== $1: $((now - phase_start)) s"; phase_start=$now; }

# The sanitizer builds are never shipped: each compiles as a unity build with
# line tables only for debug information (their reports keep file and
# line), a fifth less time than file by file with full debug information.
sanitizer_build="-DCMAKE_BUILD_TYPE=Debug -DCMAKE_UNITY_BUILD=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1"
cmake -S . -B build-asan -G Ninja $sanitizer_build -DCORVANITE_SANITIZE=address
cmake --build build-asan -j "$jobs" --target asan_targets
run_x ctest --test-dir build-asan --output-on-failure -j "$jobs" -L "teardown|fuzz|sound"
phase_end "AddressSanitizer build and tests"

# Qt WebEngine is left out of this build: Chromium cannot run under it.
cmake -S . -B build-tsan -G Ninja $sanitizer_build -DCORVANITE_SANITIZE=thread
cmake --build build-tsan -j "$jobs" --target tsan_targets
run_x ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L events
phase_end "ThreadSanitizer build and tests"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
phase_end "build"
run_x ctest --test-dir build --output-on-failure -j "$jobs"
phase_end "the whole suite"

# The Debian package of the build just tested, checked and run unpacked.
run_x sh tests/package/test-package.sh build/tests/acceptance/page_server build/test-media build
phase_end "the package"
# Nothing new outside the run's folder: the user's home, /tmp, /dev/shm.
if ! sh scripts/leftovers.sh after "$user_home" "$run_root/.before" "$run_root" > "$run_root/.left"; then
    echo "FAIL: the test command left:"; cat "$run_root/.left"; exit 1
fi
[ "$(git status --porcelain 2>/dev/null || true)" = "$tree_before" ] ||
    { echo "FAIL: the test command changed the tree:"; git status --porcelain; exit 1; }
