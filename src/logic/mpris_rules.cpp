/*
 * Turns raw media-control requests into values playback can use, and playback state into what
 * clients read. The functions share no state, so they may be called in any order. Out-of-range
 * volumes and seeks are clamped, whereas a NaN volume or an out-of-range position yields no value.
 */
#include "mpris_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvanite::mpris {

std::optional<int> VolumePercent(double volume)
{
    // Must precede the clamp, which lets NaN through to lround, whose result is then unspecified.
    if (std::isnan(volume))
        return std::nullopt;
    return static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100.0));
}

double VolumeFraction(int percent)
{
    return std::clamp(percent, 0, 100) / 100.0;
}

std::int64_t SeekTargetMs(std::int64_t nowMs, std::int64_t offsetUs, std::int64_t lengthMs)
{
    // The offset in ms is below 2^63 / 1000, but a time need not be: the
    // sum saturates rather than overflowing.
    const std::int64_t now = std::max<std::int64_t>(nowMs, 0);
    const std::int64_t offsetMs = offsetUs / 1000;
    // Only a positive offset can overflow, since now is at least 0; subtracting it from the
    // maximum cannot overflow either.
    std::int64_t target = offsetMs > 0 && now > std::numeric_limits<std::int64_t>::max() - offsetMs
                              ? std::numeric_limits<std::int64_t>::max()
                              : now + offsetMs;
    if (lengthMs > 0)
        target = std::min(target, lengthMs);
    return std::max<std::int64_t>(target, 0);
}

std::optional<std::int64_t> SetPositionTargetMs(std::int64_t positionUs, std::int64_t lengthMs)
{
    const std::int64_t ms = positionUs / 1000;
    // The sign is tested in microseconds because division truncates toward zero: -999 would become
    // 0 ms and pass.
    if (positionUs < 0 || (lengthMs > 0 && ms > lengthMs))
        return std::nullopt;
    return ms;
}

Transport ForPlay(PlaybackStatus status)
{
    return status == PlaybackStatus::Playing ? Transport::None : Transport::Play;
}

Transport ForPause(PlaybackStatus status)
{
    return status == PlaybackStatus::Playing ? Transport::Pause : Transport::None;
}

Transport ForPlayPause(PlaybackStatus status)
{
    return status == PlaybackStatus::Playing ? Transport::Pause : Transport::Play;
}

const char* StatusName(PlaybackStatus status)
{
    switch (status) {
    case PlaybackStatus::Playing:
        return "Playing";
    case PlaybackStatus::Paused:
        return "Paused";
    case PlaybackStatus::Stopped:
        break;
    }
    return "Stopped";
}

bool SupportedScheme(std::string_view scheme)
{
    // Compares exactly, so "HTTP" is refused.
    return std::any_of(std::begin(kUriSchemes), std::end(kUriSchemes),
                       [scheme](const char* s) { return scheme == s; });
}

} // namespace corvanite::mpris
