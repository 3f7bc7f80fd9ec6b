// What the player process may still do once it has confined itself: read
// anything (the user's media, libvlc's plug-ins, the session
// bus, the sound server), write only its own private folder and the device
// nodes playback draws and sounds through, start no program, trace no
// process. A hostile file or server that takes over a demuxer or a decoder
// gets no more than that. No libvlc, no Qt.
#pragma once

#include <string>

namespace player {

struct Confinement
{
    bool noNewPrivs = false; // no program it could start gains rights
    int landlockAbi = 0;     // the kernel's Landlock version applied; 0: none
    bool seccomp = false;    // the system-call filter is in force
};

// Confines the calling process for the rest of its life, as far as the
// kernel allows. Call before any thread starts: Landlock binds the calling
// thread and those it starts after. folder: the one place it may write
// (made by the engine, 0700), or "" for none.
Confinement Confine(const std::string& folder);

} // namespace player
