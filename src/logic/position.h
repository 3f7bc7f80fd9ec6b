// Time text, slider position and seek arithmetic of the player window.
// Pure functions: no widgets, no libvlc. Times are milliseconds.
#pragma once

#include <cstdint>
#include <string>

namespace corvanite {

// Hours within the day, minutes within the hour, seconds within the minute of a
// count of whole seconds; C++ division truncates toward zero, so negative
// counts give negative fields.
struct ClockFields
{
    std::int32_t hours;
    std::int32_t minutes;
    std::int32_t seconds;
};
ClockFields SplitSeconds(std::int64_t seconds);

// "[hh:mm:ss/hh:mm:ss]": elapsed first, then the length; milliseconds dropped.
std::string FormatTimeText(std::int64_t timeMs, std::int64_t lengthMs);

// Percentage played, 0 when the length is 0; truncated, not rounded, and not
// clamped (the slider bounds what it shows).
int SliderPosition(std::int64_t timeMs, std::int64_t lengthMs);

// The time text after Stop: "[00:00:00" then the last ten characters of the
// old text (the slash, the length, the bracket), or all of it when shorter.
std::u16string StopTimeText(const std::u16string& current);

// Seek target for a position slider value: the length divided first, so the
// last 99 ms of a length are out of reach.
std::int64_t SeekTime(std::int64_t lengthMs, int sliderPos);

// The position as a screen reader says it: "0:03 of 0:30", "1:02:05 of
// 2:00:00"; the elapsed time alone while the length is unknown (< 0), and
// "0:00" while nothing plays (time < 0).
std::string SpokenPosition(std::int64_t timeMs, std::int64_t lengthMs);

} // namespace corvanite
