// The playback process's sound: libvlc's audio callbacks copy each block of
// decoded samples into the ring the window reads (sound_share.h), with when
// it is to be heard, and wake the window's sound thread. libvlc calls them
// on its audio output's thread; they copy what they need, never call libvlc
// and never wait. Nothing of this process reaches a sound server.
#pragma once

#include "sound_share.h"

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

private:
    static int Setup(void** opaque, char* format, unsigned* rate, unsigned* channels);
    static void Play(void* opaque, const void* samples, unsigned count, std::int64_t pts);
    static void Pause(void* opaque, std::int64_t pts);
    static void Resume(void* opaque, std::int64_t pts);
    static void Flush(void* opaque, std::int64_t pts);
    void Wake() const;

    const int m_wake;
    // An output starts on one thread as the last ends on another.
    std::mutex m_lock;
    corvanite::SoundWriter m_writer;
    std::uint32_t m_frameBytes = 0;
};

} // namespace player
