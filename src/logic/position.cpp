/*
 * Turns playback times into display text and a slider percentage, and a slider value back into a
 * seek target. Both text formatters drop to whole seconds and split them through SplitSeconds,
 * while the slider functions work on milliseconds directly. Nothing is kept between calls.
 */
#include "position.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace corvanite {

ClockFields SplitSeconds(std::int64_t s)
{
    // Each field is the count in its own unit less what the next larger unit holds: 3725 s gives 1
    // hour, 62 - 60 = 2 minutes and 3725 - 3720 = 5 seconds.
    return ClockFields{static_cast<std::int32_t>(s / 3600 - (s / 86400) * 24),
                       static_cast<std::int32_t>(s / 60 - (s / 3600) * 60),
                       static_cast<std::int32_t>(s - (s / 60) * 60)};
}

std::string FormatTimeText(std::int64_t timeMs, std::int64_t lengthMs)
{
    const ClockFields at = SplitSeconds(timeMs / 1000);
    const ClockFields total = SplitSeconds(lengthMs / 1000);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "[%02d:%02d:%02d/%02d:%02d:%02d]", at.hours, at.minutes,
                  at.seconds, total.hours, total.minutes, total.seconds);
    return buffer;
}

int SliderPosition(std::int64_t timeMs, std::int64_t lengthMs)
{
    // 0/0 would be a NaN, which the clamp below does not catch.
    if (lengthMs == 0)
        return 0;
    // A time far past a tiny declared length would not fit an int: held to
    // its range (the trackbar holds it to its own).
    const double percent = static_cast<double>(timeMs) / static_cast<double>(lengthMs) * 100.0;
    return static_cast<int>(std::clamp(percent, double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
}

std::u16string StopTimeText(const std::u16string& current)
{
    const std::size_t keep = 10;
    std::u16string result = u"[00:00:00";
    result += current.size() <= keep ? current : current.substr(current.size() - keep);
    return result;
}

std::int64_t SeekTime(std::int64_t lengthMs, int sliderPos)
{
    // With a length of 12345 ms, position 50 gives 123 * 50 = 6150. A length under 100 ms gives 0.
    return (lengthMs / 100) * static_cast<std::int64_t>(sliderPos);
}

namespace {
std::string SpokenTime(std::int64_t ms)
{
    const ClockFields f = SplitSeconds(ms > 0 ? ms / 1000 : 0);
    // Taken from the whole count, since f.hours starts again each day: 90000 s is spoken as
    // 25:00:00.
    const std::int64_t hours = (ms > 0 ? ms / 1000 : 0) / 3600;
    char text[40];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(hours), f.minutes,
                      f.seconds);
    else
        std::snprintf(text, sizeof text, "%d:%02d", f.minutes, f.seconds);
    return text;
}
} // namespace

std::string SpokenPosition(std::int64_t timeMs, std::int64_t lengthMs)
{
    if (lengthMs <= 0)
        return SpokenTime(timeMs);
    return SpokenTime(timeMs) + " of " + SpokenTime(lengthMs);
}

} // namespace corvanite
