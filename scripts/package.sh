#!/bin/sh
# Installs what is missing, builds Corvanite in release mode and makes its
# Debian package, corvanite_VERSION_ARCH.deb, in the project folder.
# usage: package.sh [BUILD_DIR]
# With BUILD_DIR, a folder this tree was configured in (the test command
# passes the build it has just tested), that build is brought up to date and
# packed instead: the package holds the same files, stripped, so the test
# command builds the program once.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
build=${1:-build-deb}
if [ $# -eq 0 ]; then
    cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANITE_TESTS=OFF \
          -DCMAKE_INSTALL_PREFIX=/usr
fi
cmake --build "$build"
rm -f "$build"/corvanite_*.deb
(cd "$build" && cpack -G DEB > /dev/null)
cp "$build"/corvanite_*.deb .
ls corvanite_*.deb
