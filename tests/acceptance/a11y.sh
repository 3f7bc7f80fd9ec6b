#!/bin/sh
# Screen readers: the player on a private session bus with its own
# accessibility bus (at-spi-bus-launcher), read and driven by a11y.py through
# pyatspi, as Orca would.
# usage: a11y.sh CORVANITE PAGE_SERVER MEDIA_DIR
set -eu
app=$1 page_server=$2 media=$3
. "$(dirname "$0")/xdo.sh"
test_prologue "log"

start_session_bus
/usr/libexec/at-spi-bus-launcher --launch-immediately > /dev/null 2>&1 &
saver_pid=$! # ended with the test, as the other helpers are
a11y_bus() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress
}
poll 100 a11y_bus || fail "no accessibility bus"

# The page window's page, with a heading and a link, from a loopback server.
start_server 9 "$page_server"
server_pid=$started_pid
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 CORVANITE_AD_HOST="127.0.0.1:$started_port" QT_QPA_PLATFORM=xcb \
    "$app" > "$work/log" 2>&1 &
pid=$!
main=$(find_window '^Corvanite$') || fail "main window did not appear"
/usr/bin/python3 "$(dirname "$0")/a11y.py" "$media" || fail "see above"
