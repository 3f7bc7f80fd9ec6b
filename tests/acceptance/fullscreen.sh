#!/bin/sh
# Full screen as a window manager sees it (openbox runs for this test only):
# a double-click on the playing video asks for _NET_WM_STATE_FULLSCREEN and
# the window covers the screen while the video keeps advancing; Esc leaves
# it with the earlier geometry and the program still running; Esc again ends
# it with 0.
# usage: fullscreen.sh CORVANITE MEDIA_DIR
set -eu
app=$1 media=$2
. "$(dirname "$0")/xdo.sh"
test_prologue "log"
state() { xprop -id "$main" _NET_WM_STATE; }
geometry() { xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: //p'; }
position() { xdotool getwindowgeometry "$main" | sed -n 's/.*Position: \([0-9,]*\).*/\1/p'; }
trace_lines() { grep -c "VLC_EVT_TIME_CHANGED" "$work/log" || true; }

HOME=$work openbox --sm-disable > /dev/null 2>&1 &
wm_pid=$!
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; }
poll 100 wm_ready || fail "openbox did not start"
CORVANITE_AD_HOST=127.0.0.1:1 QT_QPA_PLATFORM=xcb \
QT_LOGGING_RULES="corvanite.engine.trace.debug=true" "$app" > "$work/log" 2>&1 &
pid=$!
main=$(find_window '^Corvanite$') || fail "main window did not appear"
# Managed: openbox has framed it.
framed() { xprop -id "$main" _NET_FRAME_EXTENTS | grep -q "="; }
poll 100 framed || fail "openbox did not frame the window"
open_file_dialog "$main"
answer_file_dialog "$media/long.mp4"
for _ in $(seq 100); do [ "$(trace_lines)" -gt 3 ] && break; sleep 0.1; done
before_geometry=$(geometry) before_position=$(position)
screen=$(xdpyinfo | sed -n 's/.*dimensions: *\([0-9x]*\) pixels.*/\1/p')

step "double-click on the video: full screen"
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 3)) click --repeat 2 --delay 60 1
for _ in $(seq 50); do state | grep -q _NET_WM_STATE_FULLSCREEN && break; sleep 0.1; done
state | grep -q _NET_WM_STATE_FULLSCREEN || fail "no full-screen request: $(state)"
for _ in $(seq 50); do [ "$(geometry)" = "$screen" ] && break; sleep 0.1; done
[ "$(geometry)" = "$screen" ] || fail "window is $(geometry), screen $screen"
lines=$(trace_lines)
advances() { [ "$(trace_lines)" -gt $((lines + 2)) ]; }
poll 50 advances || fail "the video stopped in full screen"

step "Esc: back to the window"
xdotool key Escape
for _ in $(seq 50); do state | grep -q _NET_WM_STATE_FULLSCREEN || break; sleep 0.1; done
state | grep -q _NET_WM_STATE_FULLSCREEN && fail "still full screen"
for _ in $(seq 50); do [ "$(geometry)" = "$before_geometry" ] && break; sleep 0.1; done
[ "$(geometry)" = "$before_geometry" ] || fail "geometry $(geometry), was $before_geometry"
[ "$(position)" = "$before_position" ] || fail "position $(position), was $before_position"
kill -0 "$pid" || fail "Esc in full screen ended the program"
lines=$(trace_lines)
poll 50 advances || fail "the video stopped after full screen"

step "Esc again: the program ends with 0"
escape_and_wait "$main"
[ "$exit_status" -eq 0 ] || fail "exit code $exit_status"
echo "1 passed, 0 failed"
