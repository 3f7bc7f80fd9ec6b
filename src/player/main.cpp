// corvanite-play: the player's playback, in a process the player can end
// whatever libvlc is doing (a read from a dead server never returns, and no
// thread can take it back). Its stdin and stdout are the engine's connection
// (player_protocol.h); it draws into the window the engine names. It is
// given one folder of its own to write in ("--folder DIR"), and confines
// itself to it before anything else runs (Confinement.h).
#include "Confinement.h"
#include "PlayerCore.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#if defined(CORVANITE_HAVE_X11)
#include <X11/Xlib.h>

namespace {
// Xlib's own handler ends the process on any protocol error. libvlc's OpenGL
// output can destroy its GLX window after the X window under it (BadWindow)
// as it stops; in the player's process, Qt's handler used to swallow that.
// Here it would end playback's process before it releases the screen saver:
// errors are dropped, as Qt drops them.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace
#endif

int main(int argc, char** argv)
{
#if defined(__linux__)
    // Ends with the player, however that ends; stdin's end tells it the same
    // when the player closes it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    std::string folder;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--folder") == 0)
            folder = argv[++i];
    // First, while this is the only thread: every thread libvlc starts
    // inherits it.
#if defined(CORVANITE_BENCH_UNCONFINED)
    // The benchmark's build only, which weighs what confining costs.
    const player::Confinement confined;
#else
    const player::Confinement confined = player::Confine(folder);
#endif
    player::PrepareProcess();
#if defined(CORVANITE_HAVE_X11)
    // libvlc's video outputs may talk to the X server from their own threads
    // through Xlib, which must know that before anyone opens a display.
    XInitThreads();
    XSetErrorHandler(IgnoreXError);
#endif
    // Bounded by the engine's own wait: past it the engine ends this process.
    player::RunPlayer(0, 1, 10000, confined);
    // A libvlc call a dead server holds may still run on a thread: the
    // exit-time destructors must not run under it.
    std::fflush(nullptr);
    std::_Exit(0);
}
