// The player process's one job: a libvlc instance and its media player, run
// from the lines of player_protocol.h. corvanite-play runs it on its stdin and
// stdout; the engine's test build runs it on a thread, against the libvlc
// test double. No libvlc type is visible here.
#pragma once

#include "Confinement.h"

namespace player {

// What the window shares with the player.
struct Shares
{
    // The pictures (picture_share.h), mapped; nullptr: no video.
    void* pictures = nullptr;
    // The sound (sound_share.h), mapped, and the descriptor that wakes the
    // window's reader; nullptr: libvlc's own audio output plays it.
    void* sound = nullptr;
    int soundWake = -1;
};

// Reads commands from inFd until it ends, runs each in order on a worker,
// and writes "done" after each; libvlc's events are written as they come.
// Returns once the input has ended and the player is released (or waitMs
// later, leaving a stuck worker to the process: a thread of the test build
// is abandoned with it, the process is ending).
// confined: what its "ready" tells the engine of the process's confinement.
int RunPlayer(int inFd, int outFd, int releaseWaitMs, Confinement confined = {},
              Shares shares = {});

// Once, before any thread starts (see PlayerCore.cpp).
void PrepareProcess();

} // namespace player
