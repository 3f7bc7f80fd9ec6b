#!/bin/sh
# Compiles for Windows (mingw-w64, x86_64) what can be compiled here: the pure
# logic layer, the engine and the player against libvlc's public headers, to
# objects; and,
# for the window layer, its Qt-free headers after <windows.h>. Qt for Windows
# is not packaged on Debian, so the Qt code itself is not compiled.
# usage: check-windows.sh SOURCE_DIR
set -eu
src=${1:?usage: check-windows.sh SOURCE_DIR}
cxx=x86_64-w64-mingw32-g++-posix
command -v "$cxx" > /dev/null || { echo "no $cxx (apt-get install g++-mingw-w64-x86-64-posix)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# libvlc's headers alone: the rest of /usr/include is Linux's, not Windows'.
mkdir -p "$work/include"
ln -s /usr/include/vlc "$work/include/vlc"
flags="-std=c++17 -Wall -Wextra -Wpedantic -Werror -I$src/src/logic -I$src/src/engine -I$src/src/player -I$work/include"
n=0
for f in "$src"/src/logic/*.cpp "$src"/src/engine/*.cpp "$src"/src/player/*.cpp; do
    $cxx $flags -c "$f" -o "$work/$(basename "$f").o"
    n=$((n + 1))
done
cat > "$work/headers.cpp" <<'CPP'
#include <windows.h>
#include "resource.h"
#include "templates.h"
static_assert(res::kDialogInputControls[0].id == IDOK, "IDOK is the platform's");
int main() { return IDCANCEL - 2; }
CPP
$cxx $flags -I"$src/src/res" -c "$work/headers.cpp" -o "$work/headers.o"
echo "compiled for Windows: $n sources of the logic, engine and player layers, and the resource headers after <windows.h>"
