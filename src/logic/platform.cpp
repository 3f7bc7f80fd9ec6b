/*
 * Each function decides from the strings and flags passed in and only returns its answer; acting
 * on it is left to the caller.
 */
#include "platform.h"

namespace corvanite {

std::string ForcedQpaPlatform(const std::string& qtQpaPlatform, const std::string& waylandDisplay,
                              const std::string& xdgSessionType, const std::string& display)
{
    if (!qtQpaPlatform.empty())
        return "";
    // Either sign is enough: a session type of "wayland" counts even when no Wayland display is
    // named.
    const bool wayland = !waylandDisplay.empty() || xdgSessionType == "wayland";
    // Without an X display (no XWayland) forcing xcb would only fail to start.
    if (wayland && !display.empty())
        return "xcb";
    return "";
}

bool MissingDisplay(const std::string& qtQpaPlatform, const std::string& waylandDisplay,
                    const std::string& display)
{
    if (qtQpaPlatform.empty())
        return display.empty() && waylandDisplay.empty();
    // Searching back from position 0 can match only at the start, so "xcb:" with options counts as
    // xcb.
    if (qtQpaPlatform == "xcb" || qtQpaPlatform.rfind("xcb:", 0) == 0)
        return display.empty();
    return false;
}

std::string SessionBusOverride(const std::string& sessionBusAddress, bool userBusSocketExists)
{
    if (!sessionBusAddress.empty() || userBusSocketExists)
        return "";
    return "disabled:";
}

std::string AdPageUrl(const std::string& hostSetting, const std::string& defaultHost)
{
    const std::string& host = hostSetting.empty() ? defaultHost : hostSetting;
    return "http://" + host + "/sociality/ad_corvanite.htm";
}

} // namespace corvanite
