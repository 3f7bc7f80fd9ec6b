// The playback process's sound: libvlc's audio callbacks copy each block of
// decoded samples into the ring the window reads (sound_share.h), with when
// it is to be heard, and wake the window's sound thread. libvlc calls them
// on its audio output's thread; they copy what they need, never call libvlc
// and never wait, but for the drain at a track's end, which waits (bounded)
// for the window to have played the ring out, as libvlc's own outputs wait
// for their server. Nothing of this process reaches a sound server.
#pragma once

#include "sound_share.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct libvlc_media_player_t;

namespace player {

class SoundOut
{
public:
    // memory: the shared ring, mapped; wake: a descriptor written to after
    // each record (an eventfd the window polls), or -1.
    SoundOut(void* memory, int wake);
    // libvlc hands its sound here from now on: no audio output of its own.
    void Attach(libvlc_media_player_t* player);
    // On the commands' worker, around a libvlc call that ends the input (a
    // stop, a new media): a drain on its way returns at once, and none
    // waits until Release, so that the call is not held by one.
    void Hold();
    void Release();

private:
    static int Setup(void** opaque, char* format, unsigned* rate, unsigned* channels);
    static void Play(void* opaque, const void* samples, unsigned count, std::int64_t pts);
    static void Pause(void* opaque, std::int64_t pts);
    static void Resume(void* opaque, std::int64_t pts);
    static void Flush(void* opaque, std::int64_t pts);
    static void Drain(void* opaque);
    void Wake() const;

    const int m_wake;
    // An output starts on one thread as the last ends on another.
    std::mutex m_lock;
    corvanite::SoundWriter m_writer;
    std::uint32_t m_frameBytes = 0;
    std::uint32_t m_rate = 0; // Hz
    std::int64_t m_end = 0;   // when the last block written ends, libvlc's clock, µs
    std::atomic<int> m_holds{0};
};

// A Hold for a scope; nothing for a player without a sound of the window's.
class DrainHold
{
public:
    explicit DrainHold(SoundOut* sound) : m_sound(sound)
    {
        if (m_sound)
            m_sound->Hold();
    }
    ~DrainHold()
    {
        if (m_sound)
            m_sound->Release();
    }
    DrainHold(const DrainHold&) = delete;
    DrainHold& operator=(const DrainHold&) = delete;

private:
    SoundOut* m_sound;
};

} // namespace player
