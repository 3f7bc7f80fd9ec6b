// Memory over many opens: opens a clip, plays it until its first frames
// are shown, stops; N times. Through Corvanite's engine, with the process
// set up as the player sets it up, or (--floor) through libvlc alone.
// Prints the resident memory (KiB, with the engine's player process) after
// the first cycle, after 20, and at the end.
// usage: open_cycles [--floor] FILE CYCLES
#include "CMediaEngine.h"

#include <X11/Xlib.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <thread>
#include <vlc/vlc.h>

namespace {
long RssKiB(const std::string& pid = "self")
{
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// This process and the player processes it started (the engine's), as the
// user's machine carries both.
long TreeRssKiB()
{
    long total = RssKiB();
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream children(entry.path() / "children");
        std::string child;
        while (children >> child)
            total += RssKiB(child);
    }
    return total;
}

template <typename GetTime> void WaitPlaying(GetTime time)
{
    for (int i = 0; i < 500 && time() <= 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
} // namespace

int main(int argc, char** argv)
{
    const bool floor = argc > 1 && std::strcmp(argv[1], "--floor") == 0;
    if (argc < 3 + (floor ? 1 : 0))
        return 2;
    const char* file = argv[1 + (floor ? 1 : 0)];
    const int cycles = std::atoi(argv[2 + (floor ? 1 : 0)]);
    if (!floor)
        CMediaEngine::SetPlayerProgram(CORVANITE_PLAYER_PROGRAM);
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 320, 240, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);

    long first = 0, twenty = 0, last = 0;
    // Taken while the engine (and its player process) is still there.
    const auto note = [&](int i) {
        if (i == 0)
            first = TreeRssKiB();
        if (i == 19)
            twenty = TreeRssKiB();
        if (i == cycles - 1)
            last = TreeRssKiB();
    };
    if (floor) {
        const char* const args[] = {"-I", "dumy", "--ignore-config", "--plugin-path=./plugins"};
        libvlc_instance_t* vlc = libvlc_new(4, args);
        libvlc_media_player_t* player = libvlc_media_player_new(vlc);
        libvlc_media_player_set_xwindow(player, static_cast<uint32_t>(window));
        for (int i = 0; i < cycles; ++i) {
            libvlc_media_t* media = libvlc_media_new_path(vlc, file);
            libvlc_media_player_set_media(player, media);
            libvlc_media_release(media);
            libvlc_media_player_play(player);
            WaitPlaying([&] { return libvlc_media_player_get_time(player); });
            libvlc_media_player_stop(player);
            note(i);
        }
        libvlc_media_player_release(player);
        libvlc_release(vlc);
    } else {
        CMediaEngine engine;
        // The engine's calls return at once: the reading waits for libvlc's
        // Stopped, as the floor's follows its stop's return.
        static std::atomic<int> stops{0};
        engine.AttachEvent(
            [](const EngineEvent* event, void*) {
                if (event->type == kEngineStopped)
                    ++stops;
            },
            nullptr);
        engine.SetHwnd(window);
        std::u16string path;
        for (const char* c = file; *c; ++c)
            path.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
        for (int i = 0; i < cycles; ++i) {
            engine.OpenMedia(path.c_str());
            engine.Play();
            WaitPlaying([&] { return engine.GetTime(); });
            const int before = stops;
            engine.Stop();
            for (int k = 0; k < 200 && stops == before; ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            note(i);
        }
    }
    std::printf("%ld %ld %ld\n", first, twenty, last);
    XCloseDisplay(display);
    return 0;
}
