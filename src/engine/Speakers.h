// The engine's sound output. The player process hands its decoded sound
// over in shared memory (sound_share.h) and wakes it; this plays each block
// on the sound server (libpulse, which PipeWire serves too) when it is due,
// so that it is heard with its picture, at the user's volume. A thread of
// libpulse's own runs it; nothing here waits on the server, and no call of
// the engine waits on it. With no server, or one that fails, the sound is
// dropped as it comes and playback goes on silent; a new media's sound
// tries the server again.
#pragma once

#include <memory>

class Speakers
{
public:
    Speakers();
    ~Speakers();
    Speakers(const Speakers&) = delete;
    Speakers& operator=(const Speakers&) = delete;

    // What a player is handed: the memory and the descriptor that wakes
    // this; -1 where there is none (then libvlc plays it itself).
    int MemoryFd() const;
    int WakeFd() const;

    // Any thread; heard within the server's buffer (about 80 ms).
    void SetVolume(int percent); // 0 to 100
    void SetMute(bool mute);

    struct Output;

private:
    std::unique_ptr<Output> m_output;
};
