#!/bin/sh
# The page window ("Dialog") as the desktop's window manager keeps it, under
# openbox and xfwm4, each on an X server of its own (Xephyr, 1600 x 1000,
# inside an Xvfb of the test's own): it is owned by the player (in front of it
# after a click on the player, hidden while the player is minimised and back
# with it), stays out of the task bar and pager, and its outer frame sits
# exactly at the work area's bottom-right corner, placed again when a panel
# takes or gives back room and when the screen shrinks (Xephyr's window made
# smaller, which its RandR reports as a smaller screen). Prints one row per
# window manager.
# usage: page_wm.sh CORVANITE PANEL_STANDIN
set -eu
app=$1 panel_standin=$2
. "$(dirname "$0")/xdo.sh"
test_prologue "log"
xvfb_pid="" xephyr_pid="" panel_pid=""
trap 'for p in $pid $panel_pid $wm_pid $bus_pid $xephyr_pid $xvfb_pid; do kill "$p" 2> /dev/null || true; done; rm -rf "$work"' EXIT
# What the window managers and their settings daemon keep goes here.
export HOME="$work"

hex() { printf '0x%x' "$1"; }
# The client ids in the window manager's stacking order, bottom first.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'; }
in_front() { # OWNED OWNER: OWNED is stacked above OWNER
    order=$(stacking)
    a=$(echo "$order" | tr ' ' '\n' | grep -n -x "$(hex "$1")" | cut -d: -f1)
    b=$(echo "$order" | tr ' ' '\n' | grep -n -x "$(hex "$2")" | cut -d: -f1)
    [ -n "$a" ] && [ -n "$b" ] && [ "$a" -gt "$b" ]
}
viewable() { xwininfo -id "$1" | grep -q "Map State: IsViewable"; }
hidden() { ! viewable "$1"; }
framed() { xprop -id "$1" _NET_FRAME_EXTENTS | grep -q "="; }
# "right bottom" of the outer frame, and of the work area.
outer_corner() {
    eval "$(xwininfo -id "$1" | sed -n \
        's/.*Absolute upper-left X: *\(-*[0-9]*\)/cx=\1/p; s/.*Absolute upper-left Y: *\(-*[0-9]*\)/cy=\1/p; s/^ *Width: *\([0-9]*\)/cw=\1/p; s/^ *Height: *\([0-9]*\)/ch=\1/p')"
    set -- $(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    echo "$((cx + cw + $2)) $((cy + ch + $4))"
}
work_corner() {
    set -- $(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g')
    echo "$(($1 + $3)) $(($2 + $4))"
}
at_corner() { [ "$(outer_corner "$ad")" = "$(work_corner)" ]; }
says() { at_corner && echo "yes" || echo "no: frame to $(outer_corner "$ad"), work area to $(work_corner)"; }

# A desktop of the window manager WM on a nested X server of SIZE (WxH).
# usage: start_desktop WM SIZE
start_desktop() {
    wm=$1
    # One X server of the run starts at a time (see tests/support/own_x.sh).
    exec 8> "${CORVANITE_TEST_ROOT:-${TMPDIR:-/tmp}}/.x-start"
    flock 8
    exec 3> "$work/hostfd"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 8>&- > /dev/null 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    poll 100 test -s "$work/hostfd" || fail "no X server"
    host=":$(cat "$work/hostfd")"
    exec 3> "$work/displayfd"
    DISPLAY=$host Xephyr -displayfd 3 -screen "$2" -resizeable -nolisten tcp -noreset \
        8>&- > /dev/null 2>&1 &
    xephyr_pid=$!
    exec 3>&-
    poll 100 test -s "$work/displayfd" || fail "no nested X server"
    export DISPLAY=":$(cat "$work/displayfd")"
    exec 8>&-
    # xfwm4 reads its settings from xfconfd, started on the session bus.
    start_session_bus
    case $wm in
    openbox) openbox --sm-disable > /dev/null 2>&1 & ;;
    xfwm4) xfwm4 --compositor=off --sm-client-disable > /dev/null 2>&1 & ;;
    esac
    wm_pid=$!
    wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; }
    poll 100 wm_ready || fail "$wm did not start"
    sleep 0.5

}
stop_desktop() {
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    pid=""
    kill "$wm_pid" "$bus_pid" "$xephyr_pid" "$xvfb_pid" 2> /dev/null || true
    wait "$wm_pid" "$bus_pid" "$xephyr_pid" "$xvfb_pid" 2> /dev/null || true
    wm_pid="" bus_pid="" xephyr_pid="" xvfb_pid=""
    rm -f "$work/displayfd" "$work/hostfd"
}

failures=0
row() { # WM: runs the checks, prints the row
    start_desktop "$1" 1600x1000
    CORVANITE_AD_HOST=127.0.0.1:1 QT_QPA_PLATFORM=xcb "$app" > "$work/log" 2>&1 &
    pid=$!
    main=$(find_window '^Corvanite$') || fail "$wm: main window did not appear"
    ad=$(find_window '^Dialog$') || fail "$wm: page window did not appear"
    poll 100 framed "$ad" || fail "$wm: the page window was not framed"

    hints="yes"
    xprop -id "$ad" _NET_WM_STATE | grep -q SKIP_TASKBAR || hints="no SKIP_TASKBAR"
    xprop -id "$ad" _NET_WM_STATE | grep -q SKIP_PAGER || hints="no SKIP_PAGER"
    xprop -id "$ad" WM_TRANSIENT_FOR | grep -q "$(hex "$main")" || hints="not transient for the player"

    poll 30 at_corner || true
    corner=$(says)
    # The page appearing does not take the keyboard from the player: the
    # player becomes the active window (on a busy machine the window manager
    # may take a moment to give it one) and still is a while later.
    player_active() { [ "$(xdotool getactivewindow 2> /dev/null)" = "$main" ]; }
    poll 30 player_active || true
    sleep 0.3
    focus=$(player_active && echo yes ||
        echo "no: $(xdotool getactivewindow getwindowname 2> /dev/null) is active")

    # A click on the player's video area, which raises it.
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xdotool mousemove $((X + 40)) $((Y + 60)) click 1
    sleep 0.5
    front=$(in_front "$ad" "$main" && echo yes || echo "no: $(stacking)")

    xdotool windowminimize "$main"
    poll 30 hidden "$ad" && minimised=yes || minimised="no: still shown"
    xdotool windowactivate "$main" 2> /dev/null || xdotool windowmap "$main"
    poll 30 viewable "$ad" && restored=yes || restored="no: still hidden"

    # A panel takes 40 px at the bottom: the window moves up with the corner.
    mkfifo "$work/panel"
    "$panel_standin" 40 < "$work/panel" > /dev/null &
    panel_pid=$!
    exec 4> "$work/panel"
    poll 50 at_corner && poll 30 at_corner || true
    panel=$(work_corner | grep -q " 960$" && says || echo "no: work area to $(work_corner)")
    exec 4>&-
    wait "$panel_pid" 2> /dev/null || true
    panel_pid=""
    rm -f "$work/panel"
    sleep 0.3
    poll 50 at_corner || true
    back=$(work_corner | grep -q " 1000$" && says || echo "no: work area to $(work_corner)")

    # The screen shrinks to 1280 x 800: the window comes back on screen.
    nested=$(DISPLAY=$host xdotool search --name Xephyr | head -n 1)
    DISPLAY=$host xdotool windowsize "$nested" 1280 800
    # With no panel, the corner is the screen's; openbox leaves its work area
    # at the old size, which the window must not follow off the screen.
    shrunk() { [ "$(outer_corner "$ad")" = "1280 800" ]; }
    poll 50 shrunk && shrink=yes || shrink="no: frame to $(outer_corner "$ad"), screen $(xdpyinfo | sed -n 's/.*dimensions: *\([0-9x]*\).*/\1/p')"

    stop_desktop

    echo "| $wm | $hints | $corner | $focus | $front | $minimised | $restored | $panel | $back | $shrink |"
    for v in "$hints" "$corner" "$focus" "$front" "$minimised" "$restored" "$panel" "$back" "$shrink"; do
        [ "$v" = yes ] || failures=$((failures + 1))
    done
}

# The outer frame's "left top right bottom".
outer_rect() {
    eval "$(xwininfo -id "$1" | sed -n \
        's/.*Absolute upper-left X: *\(-*[0-9]*\)/cx=\1/p; s/.*Absolute upper-left Y: *\(-*[0-9]*\)/cy=\1/p; s/^ *Width: *\([0-9]*\)/cw=\1/p; s/^ *Height: *\([0-9]*\)/ch=\1/p')"
    set -- $(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    echo "$((cx - $1)) $((cy - $3)) $((cx + cw + $2)) $((cy + ch + $4))"
}
overlap() { # RECT RECT: the two outer frames share a pixel
    set -- $1 $2
    [ "$1" -lt "$7" ] && [ "$5" -lt "$3" ] && [ "$2" -lt "$8" ] && [ "$6" -lt "$4" ]
}
on_screen() { # RECT W H: wholly on the screen
    set -- $1 $2 $3
    [ "$1" -ge 0 ] && [ "$2" -ge 0 ] && [ "$3" -le "$5" ] && [ "$4" -le "$6" ]
}
# At start on a screen of SIZE: the main window's frame is wholly on the
# screen, and where there is room for both (ROOM yes) clear of the page
# window; where there is none the page window stays in front of it (the
# decision's table is tst_geometry's). The page window is at the corner
# either way.
placement() { # WM SIZE ROOM
    start_desktop "$1" "$2"
    CORVANITE_AD_HOST=127.0.0.1:1 QT_QPA_PLATFORM=xcb "$app" > "$work/log" 2>&1 &
    pid=$!
    main=$(find_window '^Corvanite$') || fail "$wm: main window did not appear"
    ad=$(find_window '^Dialog$') || fail "$wm: page window did not appear"
    poll 100 framed "$ad" && poll 100 framed "$main" || fail "$wm: the windows were not framed"
    poll 30 at_corner || true
    sleep 0.3
    w=${2%x*} h=${2#*x}
    m=$(outer_rect "$main") a=$(outer_rect "$ad")
    verdict=yes
    if [ "$3" = yes ]; then
        overlap "$m" "$a" && verdict="no: main $m, page $a"
        on_screen "$m" "$w" "$h" || verdict="no: off the screen: main $m"
    else
        # No room for both: the page window in front, the main window's
        # frame, its title bar too, wholly on the screen.
        on_screen "$m" "$w" "$h" || verdict="no: the frame is off the screen: main $m"
    fi
    viewable "$main" || verdict="no: the main window is not shown"
    at_corner || verdict="no: the page window is not at the corner ($a)"
    stop_desktop
    echo "| $1 | $2 | $verdict |"
    [ "$verdict" = yes ] || failures=$((failures + 1))
}

echo "| window manager | owned, out of task bar and pager | frame at the corner | the player keeps the keyboard | in front after a click on the player | hidden with the player minimised | back on restore | at the corner with a 40 px panel | back when the panel goes | at the corner of a screen shrunk to 1280 x 800 |"
echo "|---|---|---|---|---|---|---|---|---|---|"
row openbox
row xfwm4
echo
echo "| window manager | screen | at start, the main window clear of the page window where both fit, its frame on the screen always |"
echo "|---|---|---|"
for wm in openbox xfwm4; do
    placement "$wm" 1920x1080 yes
    placement "$wm" 1366x768 no
    placement "$wm" 1280x720 no
done
[ "$failures" -eq 0 ] || fail "$failures checks failed"
echo "1 passed, 0 failed"
