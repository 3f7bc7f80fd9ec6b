#!/bin/sh
# The Debian package, from the tree: build it, check its contents and control
# fields, run the validators, then unpack it into a temporary root (nothing is
# installed on the machine) and run the unpacked player under the X server:
# its window appears, it plays a clip, and its page helper is the unpacked one.
# usage: test-package.sh PAGE_SERVER MEDIA_DIR [BUILD_DIR]
#        (from the project folder, with DISPLAY; BUILD_DIR: pack that build)
set -eu
page_server=$1 media=$2
shift 2
. tests/acceptance/xdo.sh
test_prologue "log"

# Building writes only what git ignores: a clone stays clean.
tracked_before=$(git status --porcelain 2>/dev/null || true)

step "build the package"
rm -f corvanite_*.deb
sh scripts/package.sh "$@" > "$work/build.log" 2>&1 || { tail -n 30 "$work/build.log"; fail "package build"; }
version=$(sed -n 's/^project(Corvanite VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=corvanite_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb"

step "contents and control fields"
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' > "$work/contents"
for f in /usr/bin/corvanite /usr/libexec/corvanite/corvanite-page \
         /usr/libexec/corvanite/corvanite-play \
         /usr/share/applications/corvanite.desktop \
         /usr/share/icons/hicolor/scalable/apps/corvanite.svg \
         /usr/share/metainfo/com.corvanite.Corvanite.metainfo.xml \
         /usr/share/doc/corvanite/copyright; do
    grep -qx "$f" "$work/contents" || fail "$f is not in the package"
done
grep -q "build" "$work/contents" && fail "a build folder in the package"
[ "$(dpkg-deb -f "$deb" Package)" = corvanite ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Found by the library scan, and the run-time plug-ins it cannot see.
for d in libvlc5 libqt6widgets6 libqt6webenginewidgets6 libvlc-bin vlc-plugin-base \
         vlc-plugin-video-output libqt6webenginecore6-bin qt6-translations-l10n fonts-wqy-microhei; do
    echo "$depends" | grep -q "\\b$d\\b" || fail "Depends lacks $d"
done

step "validators"
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
root=$work/root
desktop-file-validate "$root/usr/share/applications/corvanite.desktop" || fail "desktop file"
grep -q -E '^MimeType=|%[fFuU]' "$root/usr/share/applications/corvanite.desktop" &&
    fail "the desktop file promises to open files"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.corvanite.Corvanite.metainfo.xml" ||
    fail "metainfo"
lintian --fail-on error "$deb" 2>&1 | grep -v "running with root" || true
lintian --fail-on error "$deb" > /dev/null 2>&1 || fail "lintian reports errors"

step "the unpacked player plays a clip"
start_server 9 "$page_server"
server_pid=$started_pid
CORVANITE_AD_HOST="127.0.0.1:$started_port" QT_QPA_PLATFORM=xcb \
QT_LOGGING_RULES="corvanite.engine.trace.debug=true" "$root/usr/bin/corvanite" > "$work/log" 2>&1 &
pid=$!
main=$(find_window '^Corvanite$') || fail "main window did not appear"
find_window '^Dialog$' > /dev/null || fail "page window did not appear"
open_file_dialog "$main"
answer_file_dialog "$media/long.mp4"
for _ in $(seq 100); do grep -q "VLC_EVT_TIME_CHANGED" "$work/log" && break; sleep 0.1; done
grep -q "VLC_EVT_TIME_CHANGED" "$work/log" || fail "the clip does not play"
helper=$(pgrep -P "$pid" -x corvanite-page) || fail "no page helper below the player"
exe=$(readlink "/proc/$helper/exe")
echo "page helper: $exe"
[ "$exe" = "$root/usr/libexec/corvanite/corvanite-page" ] || fail "the helper is not the unpacked one"
play=$(pgrep -P "$pid" -x corvanite-play) || fail "no player process below the player"
[ "$(readlink "/proc/$play/exe")" = "$root/usr/libexec/corvanite/corvanite-play" ] ||
    fail "the player process is not the unpacked one"
escape_and_wait "$main"
[ "$exit_status" -eq 0 ] || fail "exit code $exit_status"
step "the tree is as it was"
[ "$(git status --porcelain 2>/dev/null || true)" = "$tracked_before" ] ||
    fail "the package build changed the tree: $(git status --porcelain)"
echo "1 passed, 0 failed"
