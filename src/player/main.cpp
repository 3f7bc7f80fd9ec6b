// corvanite-play: the player's playback, in a process the player can end
// whatever libvlc is doing (a read from a dead server never returns, and no
// thread can take it back). Its stdin and stdout are the engine's connection
// (player_protocol.h); it draws each picture into the memory the engine
// shares with it ("--pictures FD", picture_share.h), and hands its sound to
// the engine the same way ("--sound FD --sound-wake FD", sound_share.h): it
// reaches no display server and no sound server. It is given one folder of its own to write in
// ("--folder DIR"), and confines itself to it before anything else runs (Confinement.h).
#include "Confinement.h"
#include "PlayerCore.h"
#include "picture_share.h"
#include "shared_memory.h"
#include "sound_share.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

int main(int argc, char** argv)
{
#if defined(__linux__)
    // Ends with the player, however that ends; stdin's end tells it the same
    // when the player closes it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    std::string folder;
    int picturesFd = -1;
    int soundFd = -1;
    int soundWake = -1;
    const auto descriptor = [](const char* text) {
        int fd = -1;
        const char* end = text + std::strlen(text);
        return std::from_chars(text, end, fd).ptr == end ? fd : -1;
    };
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--folder") == 0)
            folder = argv[++i];
        else if (std::strcmp(argv[i], "--pictures") == 0)
            picturesFd = descriptor(argv[++i]);
        else if (std::strcmp(argv[i], "--sound") == 0)
            soundFd = descriptor(argv[++i]);
        else if (std::strcmp(argv[i], "--sound-wake") == 0)
            soundWake = descriptor(argv[++i]);
    }
    // First, while this is the only thread: every thread libvlc starts
    // inherits it.
#if defined(CORVANITE_BENCH_UNCONFINED)
    // The benchmark's build only, which weighs what confining costs.
    const player::Confinement confined;
#else
    // Without memory for its sound, libvlc plays it from here.
    player::Confinement confined = player::Confine(folder, soundFd < 0);
    confined.narrowAfterSetup = confined.seccomp;
#endif
    player::PrepareProcess();
    // No memory, no video: the media's sound still plays.
    player::Shares shares;
    shares.pictures = corvanite::MapPictureMemory(picturesFd);
    if (!shares.pictures && picturesFd >= 0)
        std::fprintf(stderr, "corvanite: the player cannot map its pictures; video is off\n");
    // The sound's memory, or none: libvlc's own output, which the narrowed
    // process cannot use (it opens no new local socket), so silence.
    shares.sound = corvanite::MapSealedMemory(soundFd, corvanite::kSoundShareBytes);
    shares.soundWake = shares.sound ? soundWake : -1;
    // Bounded by the engine's own wait: past it the engine ends this process.
    player::RunPlayer(0, 1, 10000, confined, shares);
    // A libvlc call a dead server holds may still run on a thread: the
    // exit-time destructors must not run under it.
    std::fflush(nullptr);
    std::_Exit(0);
}
