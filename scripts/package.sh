#!/bin/sh
# Installs what is missing, builds Corvanite in release mode and makes its
# Debian package, corvanite_VERSION_ARCH.deb, in the project folder.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANITE_TESTS=OFF \
      -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build-deb
(cd build-deb && cpack -G DEB > /dev/null)
cp build-deb/corvanite_*.deb .
ls corvanite_*.deb
