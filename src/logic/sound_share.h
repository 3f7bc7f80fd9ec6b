// Sound from the playback process to the window, through memory both map:
// libvlc hands its decoded samples to the playback process, which copies
// them into a ring here, and the window plays them on the sound server. The
// playback process reaches no sound server. One writer, one reader, neither
// waits for the other: a writer that finds no room drops the block. The
// writer is not trusted: the reader takes nothing it has not bounded, and
// what it takes is copied out first. No Qt, no libvlc: both ends link it.
//
// Times are libvlc's clock (libvlc_clock(): CLOCK_MONOTONIC, in µs), which
// both processes read alike. libvlc hands each block about a second before
// it is to be heard, stamped with when that is.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvanite {

// 16-bit signed samples in the machine's order, channels interleaved, in
// libvlc's order for their count (the window maps them: Speakers.cpp): up
// to 7.1, which the sound server plays on a surround sink or mixes down, at
// the level, for a stereo one.
inline constexpr std::uint32_t kMinSoundRate = 8000;   // Hz
inline constexpr std::uint32_t kMaxSoundRate = 192000; // Hz
inline constexpr std::uint32_t kMaxSoundChannels = 8;
inline constexpr std::uint32_t kSoundSampleBytes = 2;
// A block libvlc hands over is a few thousand frames; a record past this is
// not sound.
inline constexpr std::uint32_t kMaxSoundRecordBytes = 1u << 20;
// Four times what libvlc keeps ahead at 192 kHz stereo.
inline constexpr std::size_t kSoundRingBytes = std::size_t(8) << 20;
inline constexpr std::size_t kSoundControlBytes = 4096;
inline constexpr std::size_t kSoundShareBytes = kSoundControlBytes + kSoundRingBytes;

enum class SoundKind : std::uint32_t
{
    Format = 1,  // payload: SoundFormat; the samples after it are of it
    Samples = 2, // payload: whole frames of the last format
    Drain = 3,   // payload: its number; play out what came before, then say so
};

struct SoundRecordHeader
{
    std::uint32_t kind = 0;
    std::uint32_t bytes = 0; // of the payload that follows
    // When the first frame is to be heard, less the time spent in pauses
    // before the block was written (SoundControl::pausedFor), µs.
    std::int64_t due = 0;
};

struct SoundFormat
{
    std::uint32_t rate = 0; // Hz
    std::uint32_t channels = 0;
};

// The first page of the memory. Positions count bytes since the memory was
// made; the ring holds what lies between read and written.
struct SoundControl
{
    std::atomic<std::uint64_t> written;    // the writer's: end of the last whole record
    std::atomic<std::uint64_t> read;       // the reader's: end of the last record taken
    std::atomic<std::uint64_t> flushedTo;  // the writer's: what lies before it is dropped
    std::atomic<std::uint32_t> flushes;    // the writer's: one more at each flush
    std::atomic<std::int64_t> pausedSince; // the writer's: libvlc's clock, µs; 0: playing
    std::atomic<std::int64_t> pausedFor;   // the writer's: all pauses so far, µs
    std::atomic<std::uint32_t> drained;    // the reader's: the last drain played out
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free,
              "the ring is shared between processes");

// Whether a format can be played.
bool IsSoundFormat(const SoundFormat& format);

// The playback process's end: libvlc's audio output thread calls it.
class SoundWriter
{
public:
    // memory: kSoundShareBytes, mapped shared. What an earlier writer left
    // (a player that was replaced) is dropped.
    explicit SoundWriter(void* memory);
    // False when the ring has no room: the record is dropped.
    bool Format(const SoundFormat& format);
    bool Samples(const void* frames, std::uint32_t bytes, std::int64_t due);
    // Everything written so far is dropped, unheard.
    void Flush();
    // Asks the reader to play out what is written and say so: the drain's
    // number, 0 when the ring had no room.
    std::uint32_t Drain();
    // Whether the reader has played out that drain (or dropped it with a flush).
    bool Drained(std::uint32_t number) const;
    // libvlc's dates of a pause and of the resumption: the blocks written
    // before it are heard that much later.
    void Pause(std::int64_t date);
    void Resume(std::int64_t date);

private:
    bool Put(SoundKind kind, const void* payload, std::uint32_t bytes, std::int64_t due);

    std::uint8_t* m_ring;
    SoundControl* m_control;
    std::int64_t m_pausedFor = 0;
    std::uint32_t m_drains = 0;
};

// The window's end, on its sound thread.
class SoundReader
{
public:
    // memory: kSoundShareBytes, mapped shared; made before any writer.
    explicit SoundReader(void* memory);

    struct Controls
    {
        bool flushed = false; // a flush came since the last look: drop what is queued
        bool paused = false;
        std::int64_t pausedFor = 0; // add to a record's due, µs
    };
    // Applies a flush the writer made (the records before it are skipped).
    Controls Look();
    // The next whole record, its payload copied into payload; false when
    // none is there. A record that is not sound is skipped, with all that
    // was written before it was read.
    bool Next(SoundRecordHeader& header, std::vector<std::uint8_t>& payload);
    // Tells the writer that a drain's sound has been played out, or dropped.
    void Drained(std::uint32_t number);

private:
    const std::uint8_t* m_ring;
    SoundControl* m_control;
    std::uint32_t m_flushes = 0;
};

// What to hand the server next for the frames of a record: silence first
// when they are due later than a frame written now would be heard, none of
// those already past due, then as many as it takes. Within kSoundSlackUs of
// their time, frames are written as they are: no gap, no skip.
inline constexpr std::int64_t kSoundSlackUs = 10000;
struct SoundStep
{
    std::uint64_t silence = 0; // frames of silence to write first
    std::uint64_t skip = 0;    // frames of the record dropped
    std::uint64_t play = 0;    // frames of it written after those
};
// due: when the next frame of the record is to be heard; heard: when one
// written now would be (µs); left: its frames not yet handed over; room:
// the frames the server takes now.
SoundStep PlanSound(std::int64_t due, std::int64_t heard, std::uint64_t left, std::uint64_t room,
                    std::uint32_t rate);

// a + b, held at the ends of the range: times from the playback process
// are any number.
std::int64_t AddSaturating(std::int64_t a, std::int64_t b);

// The user's volume (percent, 0 to 100) as a gain on the samples: cubic,
// as the sound server's own volume and libvlc's are.
float SoundGain(int percent, bool mute);
// Scales samples by gain (0 to 1) in place; a gain of 1 leaves them.
void ApplySoundGain(std::int16_t* samples, std::size_t count, float gain);

} // namespace corvanite
