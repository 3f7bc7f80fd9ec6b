// Start-up time of a program as the X server sees it: from just before exec
// to the MapNotify of its top-level window whose name contains the given text. Prints
// milliseconds, then terminates the program.
// usage: startup_probe WINDOW_NAME PROGRAM [ARGS...]
#include "probe_end.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/select.h>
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
        // The program's output must not hold our caller's pipes open.
        freopen("/dev/null", "w", stdout);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    const auto elapsed = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    double elapsedMs = -1;
    const int fd = ConnectionNumber(display);
    while (elapsedMs < 0) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            // Some programs name a window only after mapping it: watch names too.
            if (event.type == MapNotify) {
                XSelectInput(display, event.xmap.window, PropertyChangeMask);
                if (HasName(display, event.xmap.window, argv[1]))
                    elapsedMs = elapsed();
            } else if (event.type == PropertyNotify && event.xproperty.atom == XA_WM_NAME &&
                       HasName(display, event.xproperty.window, argv[1])) {
                elapsedMs = elapsed();
            }
        }
        if (elapsedMs >= 0)
            break;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "startup_probe: program ended before mapping\n");
            return 1;
        }
        if (elapsed() > 30000) {
            std::fprintf(stderr, "startup_probe: no window named %s\n", argv[1]);
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return 1;
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        timeval tv{0, 20000};
        select(fd + 1, &fds, nullptr, nullptr, &tv);
    }
    std::printf("%.1f\n", elapsedMs);
    std::fflush(stdout);
    EndProgram(child);
    XCloseDisplay(display);
    return 0;
}
