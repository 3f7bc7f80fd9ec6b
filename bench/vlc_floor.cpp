// The playback floor: libvlc alone drawing a clip into an X window of the
// given size, nothing else. Prints the CPU seconds (user + sys) from play to
// the end of the clip, the peak resident memory in KiB, and libvlc's count of
// pictures lost and pictures shown. With "x11", libvlc's X11 output: OpenGL
// off, as libvlc takes it at its start.
// usage: vlc_floor FILE WIDTH HEIGHT [x11]
#include <X11/Xlib.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vlc/vlc.h>

namespace {
std::atomic<bool> g_ended{false};

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                              std::atoi(argv[2]), std::atoi(argv[3]), 0, 0, 0);
    XStoreName(display, window, "VlcFloor");
    XMapWindow(display, window);
    XSync(display, False);

    const char* const args[] = {"-I",           "dumy",         "--ignore-config",
                                "--plugin-path=./plugins", "--gl=none", "--gles2=none"};
    const bool x11 = argc > 4 && std::string(argv[4]) == "x11";
    libvlc_instance_t* vlc = libvlc_new(x11 ? 6 : 4, args);
    libvlc_media_player_t* player = libvlc_media_player_new(vlc);
    libvlc_media_player_set_xwindow(player, static_cast<uint32_t>(window));
    libvlc_video_set_mouse_input(player, 0);
    libvlc_video_set_key_input(player, 0);
    libvlc_event_attach(
        libvlc_media_player_event_manager(player), libvlc_MediaPlayerEndReached,
        [](const libvlc_event_t*, void*) { g_ended = true; }, nullptr);
    libvlc_media_t* media = libvlc_media_new_path(vlc, argv[1]);
    libvlc_media_player_set_media(player, media);
    const double cpuStart = CpuSeconds();
    libvlc_media_player_play(player);
    while (!g_ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double cpu = CpuSeconds() - cpuStart;
    libvlc_media_stats_t stats{};
    libvlc_media_get_stats(media, &stats);
    std::printf("%.3f %ld %d %d\n", cpu, PeakKiB(), stats.i_lost_pictures,
                stats.i_displayed_pictures);
    libvlc_media_player_release(player);
    libvlc_media_release(media);
    libvlc_release(vlc);
    XCloseDisplay(display);
    return 0;
}
