#include "SoundOut.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vlc/vlc.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace player {

namespace {

// libvlc's clock (CLOCK_MONOTONIC, µs), read without calling libvlc.
std::int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

SoundOut::SoundOut(void* memory, int wake) : m_wake(wake), m_writer(memory) {}

void SoundOut::Attach(libvlc_media_player_t* player)
{
    libvlc_audio_set_callbacks(player, &Play, &Pause, &Resume, &Flush, &Drain, this);
    libvlc_audio_set_format_callbacks(player, &Setup, nullptr);
}

void SoundOut::Wake() const
{
#if !defined(_WIN32)
    if (m_wake >= 0) {
        const std::uint64_t one = 1;
        // A full counter (a reader that is not reading) is not worth a wait.
        [[maybe_unused]] const ssize_t done = write(m_wake, &one, sizeof one);
    }
#endif
}

// libvlc's audio output starts: 16-bit samples at the media's own rate and
// channels, up to 7.1 (libvlc's own mix-down adds the channels at full level
// and clips; the sound server's keeps the level).
int SoundOut::Setup(void** opaque, char* format, unsigned* rate, unsigned* channels)
{
    auto* self = static_cast<SoundOut*>(*opaque);
    corvanite::SoundFormat chosen;
    chosen.rate = std::clamp<unsigned>(*rate, corvanite::kMinSoundRate, corvanite::kMaxSoundRate);
    chosen.channels = std::clamp<unsigned>(*channels, 1, corvanite::kMaxSoundChannels);
    std::memcpy(format, "S16N", 4);
    *rate = chosen.rate;
    *channels = chosen.channels;
    std::lock_guard<std::mutex> guard(self->m_lock);
    // A new output is not paused, whatever the last was when it ended.
    self->m_writer.Resume(0);
    self->m_writer.Format(chosen);
    self->m_frameBytes = chosen.channels * corvanite::kSoundSampleBytes;
    self->m_rate = chosen.rate;
    self->Wake();
    return 0;
}

void SoundOut::Play(void* opaque, const void* samples, unsigned count, std::int64_t pts)
{
    auto* self = static_cast<SoundOut*>(opaque);
    {
        std::lock_guard<std::mutex> guard(self->m_lock);
        const std::uint64_t bytes = std::uint64_t(count) * self->m_frameBytes;
        if (bytes == 0 || bytes > corvanite::kMaxSoundRecordBytes)
            return;
        // No room: the window has stopped reading. The block is not heard.
        self->m_writer.Samples(samples, static_cast<std::uint32_t>(bytes), pts);
        if (self->m_rate > 0)
            self->m_end = pts + std::int64_t(count) * 1000000 / self->m_rate;
    }
    self->Wake();
}

void SoundOut::Pause(void* opaque, std::int64_t pts)
{
    auto* self = static_cast<SoundOut*>(opaque);
    {
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_writer.Pause(pts);
    }
    self->Wake();
}

void SoundOut::Resume(void* opaque, std::int64_t pts)
{
    auto* self = static_cast<SoundOut*>(opaque);
    {
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_writer.Resume(pts);
    }
    self->Wake();
}

void SoundOut::Flush(void* opaque, std::int64_t)
{
    auto* self = static_cast<SoundOut*>(opaque);
    {
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_writer.Flush();
    }
    self->Wake();
}

void SoundOut::Hold()
{
    ++m_holds;
}

void SoundOut::Release()
{
    --m_holds;
}

// The track ends: libvlc reports the end, and flushes, once this returns.
// Without it the last second in the ring (libvlc hands sound that far ahead)
// would be flushed unheard. So it waits for the window to play the ring out,
// at most until a little after the last block is due to end (what the
// server keeps queued and a timing update), and not while a stop or a new
// media is on its way.
void SoundOut::Drain(void* opaque)
{
    auto* self = static_cast<SoundOut*>(opaque);
    std::uint32_t number = 0;
    std::int64_t end = 0;
    {
        std::lock_guard<std::mutex> guard(self->m_lock);
        number = self->m_writer.Drain();
        end = self->m_end;
    }
    if (number == 0)
        return;
    self->Wake();
    constexpr std::int64_t kAfterEndUs = 1500000;
    constexpr std::int64_t kLongestUs = 5000000;
    const std::int64_t now = Now();
    const std::int64_t until = std::min(std::max(end, now) + kAfterEndUs, now + kLongestUs);
    while (self->m_holds == 0 && !self->m_writer.Drained(number) && Now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace player
