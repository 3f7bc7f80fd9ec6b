// How soon a starting Corvanite answers, as the X server sees it. Starts the
// program, waits for its main window to map, then:
//  - pings it (_NET_WM_PING, which Qt answers on its UI thread) every 5 ms
//    and keeps the longest wait for an answer in the first 3 s after mapping;
//  - DELAY_MS after mapping, gives it the focus and types Tab x4 and Space
//    (the Open button) through XTest, and waits for the "Open" dialog to map.
// Prints: map_ms key_to_dialog_ms exec_to_dialog_ms longest_stall_ms
// usage: answer_probe DELAY_MS PROGRAM [ARGS...]
#include "probe_end.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

bool HasName(Display* display, Window window, const char* name)
{
    char* text = nullptr;
    bool match = false;
    if (XFetchName(display, window, &text) && text) {
        match = std::strcmp(text, name) == 0;
        XFree(text);
    }
    return match;
}

void Key(Display* display, KeySym sym)
{
    const KeyCode code = XKeysymToKeycode(display, sym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: answer_probe DELAY_MS PROGRAM [ARGS...]\n");
        return 2;
    }
    const double delayMs = std::atof(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // Maps of new windows, and Qt's answers to pings (sent to the root with
    // StructureNotify).
    XSelectInput(display, root, SubstructureNotifyMask | StructureNotifyMask);
    XSync(display, False);

    const auto start = Clock::now();
    const auto since = [](Clock::time_point t) {
        return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    };
    const pid_t child = fork();
    if (child == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execvp(argv[2], argv + 2);
        _exit(127);
    }

    Window main = 0;
    double mapMs = -1, keyMs = -1, dialogMs = -1, stallMs = 0;
    long nextPing = 1;
    std::map<long, double> sent; // ping id: ms since start
    double lastPing = -1;
    const int fd = ConnectionNumber(display);
    while (dialogMs < 0 || since(start) < mapMs + 3000) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify) {
                XSelectInput(display, event.xmap.window, PropertyChangeMask);
                if (!main && HasName(display, event.xmap.window, "Corvanite")) {
                    main = event.xmap.window;
                    mapMs = since(start);
                } else if (keyMs >= 0 && dialogMs < 0 &&
                           HasName(display, event.xmap.window, "Open")) {
                    dialogMs = since(start);
                }
            } else if (event.type == PropertyNotify && event.xproperty.atom == XA_WM_NAME) {
                if (!main && HasName(display, event.xproperty.window, "Corvanite")) {
                    main = event.xproperty.window;
                    mapMs = since(start);
                } else if (keyMs >= 0 && dialogMs < 0 &&
                           HasName(display, event.xproperty.window, "Open")) {
                    dialogMs = since(start);
                }
            } else if (event.type == ClientMessage &&
                       static_cast<Atom>(event.xclient.data.l[0]) == ping) {
                auto it = sent.find(event.xclient.data.l[1]);
                if (it != sent.end()) {
                    const double answered = since(start);
                    if (answered < mapMs + 3000 && answered - it->second > stallMs)
                        stallMs = answered - it->second;
                    sent.erase(sent.begin(), std::next(it));
                }
            }
        }
        const double now = since(start);
        if (main && now < mapMs + 3000 && now - lastPing >= 5) {
            // The oldest unanswered ping already measures a stall in progress.
            if (!sent.empty() && now - sent.begin()->second > stallMs)
                stallMs = now - sent.begin()->second;
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = main;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(ping);
            event.xclient.data.l[1] = nextPing;
            event.xclient.data.l[2] = static_cast<long>(main);
            XSendEvent(display, main, False, NoEventMask, &event);
            XFlush(display);
            sent[nextPing++] = now;
            lastPing = now;
        }
        if (main && keyMs < 0 && now >= mapMs + delayMs) {
            XSetInputFocus(display, main, RevertToParent, CurrentTime);
            for (int i = 0; i < 4; ++i)
                Key(display, XK_Tab);
            Key(display, XK_space);
            XFlush(display);
            keyMs = since(start);
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "answer_probe: program ended early\n");
            return 1;
        }
        if (now > 60000) {
            std::fprintf(stderr, "answer_probe: no Open dialog\n");
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return 1;
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        timeval tv{0, 2000};
        select(fd + 1, &fds, nullptr, nullptr, &tv);
    }
    std::printf("%.1f %.1f %.1f %.1f\n", mapMs, dialogMs - keyMs, dialogMs, stallMs);
    std::fflush(stdout);
    EndProgram(child);
    XCloseDisplay(display);
    return 0;
}
