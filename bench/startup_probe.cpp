// Start-up time of a program as the X server sees it: from just before exec
// to the MapNotify of its top-level window whose name contains the given text. Prints
// milliseconds, then terminates the program.
// usage: startup_probe WINDOW_NAME PROGRAM [ARGS...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {
bool HasName(Display* display, Window window, const char* name)
{
    char* text = nullptr;
    bool match = false;
    if (XFetchName(display, window, &text) && text) {
        match = std::strstr(text, name) != nullptr;
        XFree(text);
    }
    return match;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_probe WINDOW_NAME PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    double elapsedMs = -1;
    while (elapsedMs < 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && HasName(display, event.xmap.window, argv[1])) {
            elapsedMs = std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "startup_probe: program ended before mapping\n");
            return 1;
        }
    }
    std::printf("%.1f\n", elapsedMs);
    std::fflush(stdout);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return 0;
}
