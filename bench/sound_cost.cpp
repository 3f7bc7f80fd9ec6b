// What playing a clip's sound costs: plays FILE to its end through the
// engine, with the engine's own sound output or (--libvlc) with libvlc's
// own output in the player process, to the sound server of the
// environment. Prints the processor time (user + system, s) of this process
// and its player processes together, as the user's machine carries both.
// usage: sound_cost [--libvlc] FILE
#include "CMediaEngine.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace {

std::atomic<bool> g_ended{false};

void OnEvent(const EngineEvent* event, void*)
{
    if (event->type == kEngineEndReached || event->type == kEngineError)
        g_ended = true;
}

double Seconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const bool libvlc = argc > 1 && std::strcmp(argv[1], "--libvlc") == 0;
    if (argc < 2 + (libvlc ? 1 : 0))
        return 2;
    const std::string file = argv[1 + (libvlc ? 1 : 0)];
    CMediaEngine::SetPlayerProgram(CORVANITE_PLAYER_PROGRAM);
    EngineLimits limits = CMediaEngine::Limits();
    limits.libvlcSound = libvlc;
    CMediaEngine::SetLimits(limits);
    {
        CMediaEngine engine;
        engine.AttachEvent(&OnEvent, nullptr);
        const std::u16string path(file.begin(), file.end());
        engine.OpenMedia(path.c_str());
        engine.Play();
        for (int i = 0; i < 6000 && !g_ended; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!g_ended)
            return 1;
    }
    // The engine has ended and reaped its player: its time is a child's.
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("%.3f\n", Seconds(self) + Seconds(children));
    return 0;
}
