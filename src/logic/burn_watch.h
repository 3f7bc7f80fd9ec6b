// Whether the player process burns processor time for nothing: media the
// user asked to play that is not playing, or that reads Playing with its
// time standing still, while the process keeps a core busy. libvlc does so
// on a file that runs on as zeros for a terabyte, or on a device it was
// steered to: the engine then ends that player and fails the media. No Qt.
#pragma once

#include <cstdint>
#include <optional>

namespace corvanite {

class BurnWatch
{
public:
    // Burning: a span of at least spanMs in which playback made no progress
    // and the player used processor time steadily, at the rate burnMs in
    // spanMs or more between every two looks. A share of a core held for
    // the span is a burn whatever its size (a player slowed down burns as
    // surely); a stream waiting on its server uses next to none, and a
    // single busy moment (an open) does not last the span.
    BurnWatch(std::int64_t spanMs, std::int64_t burnMs) : m_spanMs(spanMs), m_burnMs(burnMs) {}

    // Forgets what was seen (another player, another media).
    void Reset() { m_since.reset(); }

    // One look: at (ms, any steady origin), the player's processor time so
    // far (ms), and whether playback moved since the last look. True once
    // the player has burned its time for nothing.
    bool Look(std::int64_t atMs, std::int64_t cpuMs, bool progress);

private:
    struct Sample
    {
        std::int64_t atMs;
        std::int64_t cpuMs;
    };
    const std::int64_t m_spanMs;
    const std::int64_t m_burnMs;
    std::optional<Sample> m_since; // the start of the span with no progress
    Sample m_last{};               // the look before, within that span
};

} // namespace corvanite
