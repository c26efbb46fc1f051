// Another X client's window filled with one colour, for the screen colour picker's tests on a real X server:
// maps a window of that colour and prints "ready" once it is drawn; then waits until it is killed.
// Usage: colour_window <RRGGBB> <x> <y> <width> <height>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 6)
        return 2;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    const unsigned long rgb = std::strtoul(argv[1], nullptr, 16);
    XVisualInfo want {};
    want.screen = DefaultScreen(dpy);
    want.depth = 24;
    want.c_class = TrueColor;
    XVisualInfo visual {};
    if (!XMatchVisualInfo(dpy, want.screen, 24, TrueColor, &visual))
        return 3;
    XSetWindowAttributes attributes {};
    attributes.background_pixel = rgb; // on a 24-bit true-colour visual the pixel is 0xRRGGBB
    attributes.colormap = XCreateColormap(dpy, DefaultRootWindow(dpy), visual.visual, AllocNone);
    attributes.border_pixel = 0;
    const Window window = XCreateWindow(dpy, DefaultRootWindow(dpy), std::atoi(argv[2]), std::atoi(argv[3]),
        unsigned(std::atoi(argv[4])), unsigned(std::atoi(argv[5])), 0, 24, InputOutput, visual.visual,
        CWBackPixel | CWColormap | CWBorderPixel, &attributes);
    XSelectInput(dpy, window, ExposureMask);
    XMapWindow(dpy, window);
    bool told = false;
    for (;;) {
        XEvent event;
        XNextEvent(dpy, &event);
        if (event.type == Expose && !told) {
            XClearWindow(dpy, window);
            XSync(dpy, False);
            std::puts("ready");
            std::fflush(stdout);
            told = true;
        }
    }
}
