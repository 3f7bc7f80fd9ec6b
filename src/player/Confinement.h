// What the player process may still do once it has confined itself: read
// anything (the user's media, libvlc's plug-ins), reach the network and the
// sound server, write only its own private folder, the null device and the
// sound cards, start no program, trace no process, hold no capability. A hostile file or server that takes over a demuxer or a decoder
// gets no more than that. No libvlc, no Qt.
#pragma once

#include <string>

namespace player {

struct Confinement
{
    bool noNewPrivs = false; // no program it could start gains rights
    int landlockAbi = 0;     // the kernel's Landlock version applied; 0: none
    bool seccomp = false;    // the system-call filter is in force
    // The process narrows itself again (Narrow) once libvlc is set up.
    bool narrowAfterSetup = false;
};

// Confines the calling process for the rest of its life, as far as the
// kernel allows. Call before any thread starts: Landlock binds the calling
// thread and those it starts after. folder: the one place it may write
// (made by the engine, 0700), or "" for none.
Confinement Confine(const std::string& folder);

// Once libvlc is set up, before any media, for every thread of the process:
// no io_uring, userfaultfd, personality, name spaces or new mounts; no
// change to any file's mode, owner, times or attributes; no TIOCSTI or
// TIOCLINUX; no signal but to itself. True when the filter is in force.
bool Narrow();

} // namespace player
