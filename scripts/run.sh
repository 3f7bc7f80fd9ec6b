#!/bin/sh
# Installs what is missing, builds Corvanite and starts it.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANITE_TESTS=OFF
cmake --build build-release
# Chromium's sandbox refuses to run as root; only then is it turned off, for this run.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec ./build-release/src/corvanite "$@"
