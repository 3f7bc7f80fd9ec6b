// The lines between the engine and its player process (corvanite-play): one
// command at a time down, one "done" back for each, with libvlc's events and
// the player's readings between. Framed by line_channel.h. Text, one line each, so that a person
// can read a trace of it; a name or address is escaped so that it stays on its line whatever bytes
// it holds. No Qt, no libvlc: both ends link it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace player {

// Told by the player in its "ready": an engine refuses a player of another.
inline constexpr int kProtocolVersion = 5;

enum class Verb
{
    Size, // number: the video area's size in pixels (PackSize): the
          // picture libvlc is asked for next
    Open, // text: a path, or an address; number: where to start (ms), or -1;
          // serial: the open's, carried by every event and reading after it
    Play,
    Pause,    // number: 1 pauses, 0 plays on (a state, not a toggle)
    Stop,     // serial: as Open's, so that what was told before the stop is dropped
    Seek,     // number: the time to go to (ms)
    Volume,   // number: percent
    Mute,     // number: 0 or 1
    Read      // number: what to read (kRead*), answered with a Reading before Done
};

// A size as Size's number: width in the high half, height in the low.
inline constexpr std::int64_t PackSize(std::uint32_t width, std::uint32_t height)
{
    return (std::int64_t(width & 0xffff) << 16) | (height & 0xffff);
}
inline constexpr std::uint32_t SizeWidth(std::int64_t packed)
{
    return static_cast<std::uint32_t>((packed >> 16) & 0xffff);
}
inline constexpr std::uint32_t SizeHeight(std::int64_t packed)
{
    return static_cast<std::uint32_t>(packed & 0xffff);
}

inline constexpr int kReadTime = 1;
inline constexpr int kReadLength = 2;
inline constexpr int kReadVolume = 4;
inline constexpr int kReadMute = 8;

struct Command
{
    Verb verb = Verb::Play;
    std::int64_t number = 0;
    std::string text;         // bytes, UTF-8 for names that are; never a NUL
    std::uint32_t serial = 0; // Open's and Stop's
};

enum class Kind
{
    Ready,   // the player has libvlc and a media player; version: its protocol's;
             // landlock, seccomp: how it is confined (Confinement.h)
    Failed,  // it has not: no command will do anything
    Done,    // the command sent last has returned from libvlc
    Reading, // time, length, volume, mute, read now
    Event,   // one of libvlc's events (kEngine* in engine_events.h)
    Picture, // serial: a new picture is in the shared memory (picture_share.h)
    Item     // serial; text: the address of the item of a playlist that plays
             // from now on (what is told after it is of that item)
};

struct Reply
{
    Kind kind = Kind::Done;
    int version = 0;          // Ready
    int landlock = 0;         // Ready: the Landlock version in force, 0 for none
    bool seccomp = false;     // Ready: its system-call filter is in force
    int event = 0;            // Event: libvlc's event type
    std::int64_t value = 0;   // Event: new time, new length (ms) or flag (0/1)
    std::uint32_t serial = 0; // Event, Reading, Picture: of the open the player had then
    int read = 0;             // Reading: what was read (kRead*); the rest is not
    std::int64_t time = -1;   // Reading, ms
    std::int64_t length = -1; // Reading, ms
    int volume = -1;          // Reading, percent
    bool mute = false;        // Reading
    std::string text{};       // Item: bytes, never a NUL
};

// Each encodes to one line ending in '\n'; each decoder takes the line
// without it, and refuses anything it did not write (false), a name holding
// a NUL among it.
std::string Encode(const Command& command);
bool Decode(std::string_view line, Command& command);
std::string Encode(const Reply& reply);
bool Decode(std::string_view line, Reply& reply);

// Adds next to the commands waiting for the player, so that the latest wish
// wins: an open drops the transport and seeks queued before it (and an
// earlier open: only the last is made); a stop drops the plays, pauses and
// seeks before it; a seek, a volume, a mute, a size or a pause replaces one
// of its kind still waiting.
void Enqueue(std::deque<Command>& pending, Command next);

// The bounds of what reaches libvlc, whatever a caller sent (ms, percent).
// A seek goes into [0, length] when the length is known; with no known
// length it goes no further than a day, and a target past that is refused
// (nullopt-like: -1): libvlc carries times in microseconds, and a larger one
// overflows into the stream's start.
inline constexpr std::int64_t kUnknownLengthSeekLimitMs = 24LL * 3600 * 1000;
std::int64_t BoundSeek(std::int64_t targetMs, std::int64_t lengthMs);
int BoundVolume(int percent);

} // namespace player
