"""What a screen reader gets from the player, read and driven through AT-SPI
with pyatspi (the library Orca uses): each control's name, role and state,
and the actions and values assistive technology uses. Prints the table.
usage: a11y.py MEDIA_DIR   (with the player running on this session bus)"""
import subprocess
import sys
import time

import re

import pyatspi
from gi.repository import GLib

media = sys.argv[1]
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def wait_for(predicate, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        if predicate():
            return True
        time.sleep(0.1)
    return predicate()


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def player():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Corvanite":
            return app
    return None


def states(node):
    names = {pyatspi.STATE_CHECKED: "checked", pyatspi.STATE_PRESSED: "pressed",
             pyatspi.STATE_IS_DEFAULT: "default", pyatspi.STATE_FOCUSED: "focused",
             pyatspi.STATE_CHECKABLE: "checkable"}
    have = node.getState()
    return sorted(n for s, n in names.items() if have.contains(s))


def find(app, name, role):
    for node in walk(app):
        if node.name == name and node.getRoleName() == role:
            return node
    return None


def ctl(*args):
    out = subprocess.run(["playerctl", "--player=corvanite"] + list(args),
                         capture_output=True, text=True, timeout=15)
    return out.stdout.strip()


check(wait_for(lambda: player() is not None, 30), "the player is on the accessibility bus")
app = player()
table = [("Play", "push button"), ("Pause", "push button"), ("Stop", "push button"),
         ("Mute", "check box"), ("Open", "push button"), ("Capture", "push button"),
         ("Position", "slider"), ("Volume", "slider"), ("Video", "filler")]
print("control | role | states")
for name, role in table:
    node = find(app, name, role)
    check(node is not None, "%s is a %s" % (name, role))
    if node is not None:
        print("%s | %s | %s" % (name, role, ", ".join(states(node)) or "-"))
        check("default" not in states(node), "%s does not pose as the default button" % name)

volume = find(app, "Volume", "slider")
labels = [t.name for r in volume.getRelationSet()
          if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
          for t in (r.getTarget(i) for i in range(r.getNTargets()))]
check(labels == ["Volume"], "the volume trackbar is labelled by its text: %s" % labels)

# Media to act on, opened through the desktop's media controls.
ctl("open", "file://%s/long.mp4" % media)
check(wait_for(lambda: ctl("status") == "Playing", 20), "a clip plays")
find(app, "Stop", "push button").queryAction().doAction(0)
check(wait_for(lambda: ctl("status") == "Stopped"), "Press on Stop stops")
find(app, "Play", "push button").queryAction().doAction(0)
check(wait_for(lambda: ctl("status") == "Playing"), "Press on Play plays")

volume.queryValue().currentValue = 40
check(wait_for(lambda: find(app, "40", "label") is not None), "volume set to 40 shows 40")
check(abs(float(ctl("volume") or -1) - 0.4) < 0.001, "and the player's volume is 0.4")

wait_for(lambda: float(ctl("position") or 0) > 0.5)
position = find(app, "Position", "slider")
# The position in words, as a screen reader reads it with the slider.
spoken = re.compile(r"^0:(0[1-9]|1[0-9]) of 0:20$")
check(wait_for(lambda: spoken.match(position.description or "")),
      "the position reads as a time: %r at %s s" % (position.description, ctl("position")))

# While the slider has the focus during playback, its value moves several
# times a second; none of it is told. A move by the user is.
told = []


def on_value(event):
    if event.source == position:
        told.append(event.type)


def pump(seconds):
    end = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < end:
        context.iteration(False)
        time.sleep(0.01)


pyatspi.Registry.registerEventListener(on_value, "object:property-change:accessible-value")
# No window manager gives the window the X focus: as a click would.
subprocess.run(["xdotool", "search", "--name", "^Corvanite$", "windowfocus", "--sync"],
               capture_output=True, timeout=10)
position.queryComponent().grabFocus()
check(wait_for(lambda: "focused" in states(position)), "the position slider has the focus")
start = float(ctl("position") or 0)
pump(2.5)
check(float(ctl("position") or 0) > start + 1, "the clip played on meanwhile")
check(told == [], "no value change told during playback: %d" % len(told))
position.queryValue().currentValue = 50
pump(1.5)
check(len(told) >= 1, "the user's own move is told: %d" % len(told))
pyatspi.Registry.deregisterEventListener(on_value, "object:property-change:accessible-value")

position.queryValue().currentValue = 80
check(wait_for(lambda: float(ctl("position") or 0) >= 15.5),
      "position set to 80 %% seeks to 16 s of 20 (at %s s)" % ctl("position"))

mute = find(app, "Mute", "check box")
mute.queryAction().doAction(0)
check(wait_for(lambda: "checked" in states(mute)), "Mute pressed reads checked")
mute.queryAction().doAction(0)
check(wait_for(lambda: "checked" not in states(mute)), "pressed again, unchecked")

# The page window's page, in the helper's own process: its heading and its
# link, each by name, as a screen reader finds them.
def page_node(name, role):
    for other in pyatspi.Registry.getDesktop(0):
        if other is not None and other.name == "corvanite-page":
            node = find(other, name, role)
            if node is not None:
                return node
    return None


check(wait_for(lambda: page_node("Corvanite discs", "heading") is not None, 30),
      "the page's heading reads \"Corvanite discs\"")
link = page_node("Read more", "link")
check(link is not None, "the page's link reads \"Read more\"")
check(find(app, "Dialog", "dialog") is not None, "the page window is named by its title")

# Tab inside the page reaches the link, and says so by its name.
focused = []


def on_focus(event):
    if event.detail1 == 1:
        focused.append((event.source.name, event.source.getRoleName()))


pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
window = subprocess.run(["xdotool", "search", "--name", "^Dialog$"], capture_output=True,
                        text=True, timeout=10).stdout.split()
if window:
    subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], capture_output=True,
                   timeout=10)
    subprocess.run(["xdotool", "mousemove", "--window", window[0], "300", "200", "click", "1"],
                   capture_output=True, timeout=10)
    time.sleep(0.3)
    subprocess.run(["xdotool", "key", "Tab"], capture_output=True, timeout=10)
pump(3)
pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
check(("Read more", "link") in focused, "Tab in the page focuses the link by name: %s" % focused)

print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
sys.exit(1 if failures else 0)
