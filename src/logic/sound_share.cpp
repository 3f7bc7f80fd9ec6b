/*
 * Carries timed sound records from a writer to a reader through a ring in shared memory, with
 * flush, pause and drain signals beside it. Positions are running byte counts, and their remainder
 * by the ring's size is the place in it; the writer advances one as it puts records, the reader
 * the other as it takes or drops them. The reader's constructor zeroes these words, so it has to
 * run before a writer queues anything. A flush takes effect only in Look, so Next goes on handing
 * out flushed records until then.
 */
#include "sound_share.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace corvanite {

namespace {

void CopyIn(std::uint8_t* ring, std::uint64_t at, const void* from, std::size_t bytes)
{
    if (bytes == 0)
        return; // from may be null
    const std::size_t start = static_cast<std::size_t>(at % kSoundRingBytes);
    // A copy that meets the ring's end goes on at its start: with 10 bytes left there, 24 bytes
    // split into 10 and 14. Without a wrap the second copy has length 0.
    const std::size_t first = std::min(bytes, kSoundRingBytes - start);
    std::memcpy(ring + start, from, first);
    std::memcpy(ring, static_cast<const std::uint8_t*>(from) + first, bytes - first);
}

void CopyOut(const std::uint8_t* ring, std::uint64_t at, void* to, std::size_t bytes)
{
    if (bytes == 0)
        return; // to may be null
    const std::size_t start = static_cast<std::size_t>(at % kSoundRingBytes);
    const std::size_t first = std::min(bytes, kSoundRingBytes - start);
    std::memcpy(to, ring + start, first);
    std::memcpy(static_cast<std::uint8_t*>(to) + first, ring, bytes - first);
}

} // namespace

bool IsSoundFormat(const SoundFormat& format)
{
    return format.rate >= kMinSoundRate && format.rate <= kMaxSoundRate && format.channels >= 1 &&
           format.channels <= kMaxSoundChannels;
}

SoundWriter::SoundWriter(void* memory)
    : m_ring(static_cast<std::uint8_t*>(memory) + kSoundControlBytes),
      m_control(static_cast<SoundControl*>(memory))
{
    // Whatever an earlier writer left queued is dropped at the reader's next Look.
    Flush();
    m_control->pausedSince.store(0, std::memory_order_release);
    // The paused total goes on from the earlier writer's, so that it does not jump back for the
    // reader.
    m_pausedFor = m_control->pausedFor.load(std::memory_order_acquire);
}

bool SoundWriter::Put(SoundKind kind, const void* payload, std::uint32_t bytes, std::int64_t due)
{
    // Next drops the whole queue when it meets a larger record, so none is let in.
    if (bytes > kMaxSoundRecordBytes)
        return false;
    const std::uint64_t written = m_control->written.load(std::memory_order_relaxed);
    // Acquire pairs with the reader's release in Next: room counts as free only once the reader
    // has finished copying out of it.
    const std::uint64_t read = m_control->read.load(std::memory_order_acquire);
    // Wraps to a huge number if read is ahead of written; the test below checks that order first.
    const std::uint64_t used = written - read;
    SoundRecordHeader header;
    header.kind = static_cast<std::uint32_t>(kind);
    header.bytes = bytes;
    header.due = due;
    // A reader's word out of range leaves no room: nothing is overwritten.
    if (read > written || used + sizeof header + bytes > kSoundRingBytes)
        return false;
    CopyIn(m_ring, written, &header, sizeof header);
    CopyIn(m_ring, written + sizeof header, payload, bytes);
    // Release: the reader that sees the new end sees the record.
    m_control->written.store(written + sizeof header + bytes, std::memory_order_release);
    return true;
}

bool SoundWriter::Format(const SoundFormat& format)
{
    return Put(SoundKind::Format, &format, sizeof format, 0);
}

bool SoundWriter::Samples(const void* frames, std::uint32_t bytes, std::int64_t due)
{
    // Stored on a clock that leaves pauses out: with 500000 paused so far, a due of 2000000 is
    // stored as 1500000. Records already queued need no change at a later pause, as the reader
    // gets the growing total from Look.
    return Put(SoundKind::Samples, frames, bytes, due - m_pausedFor);
}

void SoundWriter::Flush()
{
    // The flush point is stored before the count goes up, so a reader that sees the new count
    // finds this point or a later one.
    m_control->flushedTo.store(m_control->written.load(std::memory_order_relaxed),
                               std::memory_order_release);
    m_control->flushes.fetch_add(1, std::memory_order_acq_rel);
}

std::uint32_t SoundWriter::Drain()
{
    // Numbered from what the ring last said, so that a writer that took
    // over from another does not take the old one's answer for its own.
    if (m_drains == 0)
        m_drains = m_control->drained.load(std::memory_order_acquire);
    std::uint32_t number = m_drains + 1;
    // 0 is the failure result and also marks that no drain was made yet, so the numbering skips it
    // when it wraps.
    if (number == 0)
        number = 1;
    if (!Put(SoundKind::Drain, &number, sizeof number, 0))
        return 0;
    // Kept only once the record is queued: a drain that found no room does not use up its number.
    m_drains = number;
    return number;
}

bool SoundWriter::Drained(std::uint32_t number) const
{
    // Tests for equality, as the numbers wrap; once a later drain is answered, this is false for
    // the earlier one.
    return m_control->drained.load(std::memory_order_acquire) == number;
}

void SoundWriter::Pause(std::int64_t date)
{
    // 0 in this word means not paused, so an earlier date is raised to 1.
    m_control->pausedSince.store(std::max<std::int64_t>(date, 1), std::memory_order_release);
}

void SoundWriter::Resume(std::int64_t date)
{
    const std::int64_t since = m_control->pausedSince.load(std::memory_order_relaxed);
    // Paused at 1000 and resumed at 1600 adds 600. Without a pause, or with a date before its
    // start, the total stays as it was.
    if (since != 0 && date > since)
        m_pausedFor += date - since;
    // The total first: a reader that sees the pause over sees what it added.
    m_control->pausedFor.store(m_pausedFor, std::memory_order_release);
    m_control->pausedSince.store(0, std::memory_order_release);
}

SoundReader::SoundReader(void* memory)
    : m_ring(static_cast<const std::uint8_t*>(memory) + kSoundControlBytes),
      m_control(static_cast<SoundControl*>(memory))
{
    m_control->written.store(0, std::memory_order_relaxed);
    m_control->read.store(0, std::memory_order_relaxed);
    m_control->flushedTo.store(0, std::memory_order_relaxed);
    m_control->pausedSince.store(0, std::memory_order_relaxed);
    m_control->pausedFor.store(0, std::memory_order_relaxed);
    m_control->drained.store(0, std::memory_order_relaxed);
    m_control->flushes.store(0, std::memory_order_release);
}

SoundReader::Controls SoundReader::Look()
{
    Controls controls;
    const std::uint32_t flushes = m_control->flushes.load(std::memory_order_acquire);
    // Several flushes between two looks are handled as one, up to the latest point.
    if (flushes != m_flushes) {
        m_flushes = flushes;
        controls.flushed = true;
        // Records put after the flush survive: with read at 100, the flush point at 300 and
        // written at 450, read moves to 300 and 150 bytes stay queued.
        const std::uint64_t to = m_control->flushedTo.load(std::memory_order_acquire);
        const std::uint64_t read = m_control->read.load(std::memory_order_relaxed);
        const std::uint64_t written = m_control->written.load(std::memory_order_acquire);
        // A flush point outside what is queued: all of it goes.
        m_control->read.store(to >= read && to <= written ? to : written,
                              std::memory_order_release);
    }
    // Read in the reverse of the order Resume stores them: if the pause is seen as over, the total
    // read next includes it.
    controls.paused = m_control->pausedSince.load(std::memory_order_acquire) != 0;
    controls.pausedFor = m_control->pausedFor.load(std::memory_order_acquire);
    return controls;
}

bool SoundReader::Next(SoundRecordHeader& header, std::vector<std::uint8_t>& payload)
{
    const std::uint64_t read = m_control->read.load(std::memory_order_relaxed);
    const std::uint64_t written = m_control->written.load(std::memory_order_acquire);
    if (written == read)
        return false;
    const std::uint64_t queued = written - read;
    // Records are found only by the length of the one before, so after a bad header the next
    // cannot be located and the whole queue is dropped. The caller gets false, as for an empty
    // ring.
    const auto skipAll = [&] {
        m_control->read.store(written, std::memory_order_release);
        return false;
    };
    if (written < read || queued > kSoundRingBytes || queued < sizeof header)
        return skipAll();
    // The checks below use this private copy, so a later change in the shared memory cannot alter
    // the length they passed.
    CopyOut(m_ring, read, &header, sizeof header);
    const bool known = header.kind == static_cast<std::uint32_t>(SoundKind::Format) ||
                       header.kind == static_cast<std::uint32_t>(SoundKind::Samples) ||
                       header.kind == static_cast<std::uint32_t>(SoundKind::Drain);
    if (!known || header.bytes > kMaxSoundRecordBytes || sizeof header + header.bytes > queued)
        return skipAll();
    payload.resize(header.bytes);
    CopyOut(m_ring, read + sizeof header, payload.data(), header.bytes);
    // Release: the writer may use the room once the copy is made.
    m_control->read.store(read + sizeof header + header.bytes, std::memory_order_release);
    return true;
}

void SoundReader::Drained(std::uint32_t number)
{
    m_control->drained.store(number, std::memory_order_release);
}

std::int64_t AddSaturating(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // A sum overflows only when both numbers have the same sign, so the sign of b tells which end
    // was passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
}

// Plans one step from how far due lies ahead of heard. At 48000 frames a second, 50000 us early is
// 2400 frames; if that exceeds the slack, a room of 4000 takes 2400 of silence and then up to 1600
// of sound.
SoundStep PlanSound(std::int64_t due, std::int64_t heard, std::uint64_t left, std::uint64_t room,
                    std::uint32_t rate)
{
    SoundStep step;
    // Bounded before any product: a hostile due is any number.
    constexpr std::int64_t kFar = 10'000'000;
    constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
    // The lowest value has no positive counterpart, and negating it would overflow.
    const std::int64_t minusHeard =
        heard == kLowest ? std::numeric_limits<std::int64_t>::max() : -heard;
    const std::int64_t early = std::clamp(AddSaturating(due, minusHeard), -kFar, kFar);
    const auto frames = [rate](std::int64_t us) {
        return static_cast<std::uint64_t>(us) * rate / 1000000;
    };
    if (early > kSoundSlackUs) {
        step.silence = std::min(room, frames(early));
        room -= step.silence;
        if (step.silence < frames(early))
            return step; // the gap goes on past what the server takes now
    } else if (early < -kSoundSlackUs) {
        // Sound that is late is dropped from its front to catch up; when all of it is late,
        // nothing is left to play.
        step.skip = std::min(left, frames(-early));
        left -= step.skip;
    }
    step.play = std::min(left, room);
    return step;
}

float SoundGain(int percent, bool mute)
{
    if (mute || percent <= 0)
        return 0.0f;
    const float linear = static_cast<float>(std::min(percent, 100)) / 100.0f;
    // Cubed, so 50 percent gives 0.125. Percentages over 100 count as 100, which keeps the gain
    // from exceeding 1.
    return linear * linear * linear;
}

void ApplySoundGain(std::int16_t* samples, std::size_t count, float gain)
{
    if (gain >= 1.0f)
        return;
    // With a gain from 0 to 1 each product stays within 16 bits; the cast cuts fractions toward
    // zero.
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<std::int16_t>(static_cast<float>(samples[i]) * gain);
}

} // namespace corvanite
