#!/bin/sh
# Installs what is missing, builds Corvanite with its tests and runs them all
# under a private X server (Xvfb); then the tear-down tests once more built
# with AddressSanitizer, and the event path with ThreadSanitizer.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
# Chromium's sandbox refuses to run as root (CI is root): tests turn it off then.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build --output-on-failure -j 1

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANITE_SANITIZE=address
cmake --build build-asan -j "$jobs" --target asan_targets
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build-asan --output-on-failure -L teardown

# The event path once more with ThreadSanitizer (Qt WebEngine is left out of
# that build: Chromium cannot run under it).
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANITE_SANITIZE=thread
cmake --build build-tsan -j "$jobs" --target tsan_targets
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build-tsan --output-on-failure -L events
