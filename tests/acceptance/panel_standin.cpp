// A desktop panel for the window-manager tests: a dock window along the
// bottom of the screen that reserves its height (_NET_WM_STRUT_PARTIAL), as
// a task bar does. Lives until its standard input closes.
// usage: panel_standin HEIGHT
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    const int height = argc > 1 ? std::atoi(argv[1]) : 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display || height <= 0) {
        std::fprintf(stderr, "usage: panel_standin HEIGHT (with DISPLAY)\n");
        return 2;
    }
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int bottom = DisplayHeight(display, screen);
    const Window panel =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, bottom - height, width, height,
                            0, 0, BlackPixel(display, screen));
    Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&dock), 1);
    // left, right, top, bottom, then the start and end of each along its edge.
    long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1};
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(strut), 12);
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(strut), 4);
    XStoreName(display, panel, "PanelStandIn");
    XMapWindow(display, panel);
    XFlush(display);
    std::printf("%lu\n", static_cast<unsigned long>(panel));
    std::fflush(stdout);
    char buffer[64];
    while (read(0, buffer, sizeof buffer) > 0) {
    }
    XCloseDisplay(display);
    return 0;
}
