// Start-up decisions taken before the application object exists.
#pragma once

#include <string>

namespace corvanite {

// The Qt platform plugin to force, or "" to leave Qt's choice. libvlc can only
// embed its video in an X11 window, so a Wayland session runs us on XWayland;
// a platform the user chose explicitly is kept.
std::string ForcedQpaPlatform(const std::string& qtQpaPlatform, const std::string& waylandDisplay,
                              const std::string& xdgSessionType, const std::string& display);

// True when the platform Qt will start on (qtQpaPlatform, after any forcing)
// has no display to reach: xcb, or Qt's own choice, with neither an X nor a
// Wayland display named. Qt would abort with a page of plugin text; the
// player says what it needs instead. Other platforms are the user's choice.
bool MissingDisplay(const std::string& qtQpaPlatform, const std::string& waylandDisplay,
                    const std::string& display);

// What the player says then, on one line.
inline constexpr const char* kNoDisplayMessage =
    "corvanite: no display; start it from a graphical session (X11, or Wayland with XWayland)";

// The session bus address to set before anything connects, or "" to leave
// the environment alone. With no address given and no per-user bus socket
// ($XDG_RUNTIME_DIR/bus), libdbus would start a bus of its own through
// dbus-launch, which outlives the player and writes under ~/.dbus: an address
// that connects nowhere keeps every library in the process, and the page
// helper, off the bus. No session bus means none.
std::string SessionBusOverride(const std::string& sessionBusAddress, bool userBusSocketExists);

// The page window's address for a host setting; an empty host means the
// build-time default.
std::string AdPageUrl(const std::string& hostSetting, const std::string& defaultHost);

} // namespace corvanite
