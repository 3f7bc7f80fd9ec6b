#!/bin/sh
# Installs what building, running and testing Corvanite needs on Debian 12
# (fonts-wqy-microhei, the smallest font with Simplified Chinese glyphs, draws
# the stream dialog's buttons; qt6-translations-l10n gives Qt's dialogs the
# user's language),
# (libvlc-bin builds the plug-in cache: without it libvlc scans every plug-in
# at each start, about 300 ms),
# skipping apt altogether when everything is already there.
set -eu
packages="cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-webengine-dev libx11-dev libxtst-dev
  libvlc-dev libvlc-bin vlc-plugin-base vlc-plugin-video-output g++-mingw-w64-x86-64-posix
  fonts-dejavu-core fonts-wqy-microhei qt6-translations-l10n ffmpeg xvfb xauth xdotool x11-utils imagemagick
  lintian desktop-file-utils appstream dpkg-dev file openbox xfwm4 xserver-xephyr dbus-daemon playerctl
  at-spi2-core python3-pyatspi strace libseccomp-dev libpulse-dev pulseaudio pulseaudio-utils"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
        missing="$missing $p"
done
[ -z "$missing" ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing:$missing"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
