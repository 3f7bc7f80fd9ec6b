// What the player process may still do once it has confined itself: read
// anything (the user's media, libvlc's plug-ins), reach the network for
// streams, write only its own private folder and the null device, start no
// program, trace no process, hold no capability, signal no one but itself.
// Its pictures and sound go to the window through memory it was handed. A
// hostile file or server that takes over a demuxer or a decoder gets no
// more than that. No libvlc, no Qt.
#pragma once

#include <string>

namespace player {

struct Confinement
{
    bool noNewPrivs = false; // no program it could start gains rights
    int landlockAbi = 0;     // the kernel's Landlock version applied; 0: none
    bool seccomp = false;    // the system-call filter is in force
    bool scoped = false;     // Landlock keeps its signals and abstract sockets in (ABI 6)
    // The process narrows itself again (Narrow) once libvlc is set up.
    bool narrowAfterSetup = false;
};

// Confines the calling process for the rest of its life, as far as the
// kernel allows. Call before any thread starts: Landlock binds the calling
// thread and those it starts after. folder: the one place it may write
// (made by the engine, 0700), or "" for none. soundOfItsOwn: libvlc plays
// the sound from this process (no memory to hand it over in), so the sound
// cards and /dev/shm (the sound server's transport) stay writable.
Confinement Confine(const std::string& folder, bool soundOfItsOwn = false);

// Once libvlc is set up, before any media, for every thread of the process:
// no io_uring, userfaultfd, personality, name spaces or new mounts; no
// change to any file's mode, owner, times or attributes; no TIOCSTI or
// TIOCLINUX; no signal but to itself; no new unix, netlink or packet socket
// (the sound server, the bus, the display server, the kernel's tables)
// unless soundOfItsOwn. True when the filter is in force.
bool Narrow(bool soundOfItsOwn = false);

} // namespace player
