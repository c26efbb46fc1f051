// Another X client that holds a key combination as its own hot key: grabs it on the root window (only with
// the lock masks given, when there are any) and prints "ready" once the server took the grab, or "refused";
// then waits until it is killed. Usage: hotkey_grabber <keysym name> <modifier mask> [<lock mask> ...]
#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
int refused = 0;
int onError(Display*, XErrorEvent* event)
{
    if (event->error_code == BadAccess)
        refused = 1;
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    XSetErrorHandler(onError);
    const KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(argv[1]));
    const unsigned int mods = unsigned(std::strtoul(argv[2], nullptr, 0));
    if (argc == 3)
        XGrabKey(dpy, code, mods, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync);
    for (int i = 3; i < argc; ++i)
        XGrabKey(dpy, code, mods | unsigned(std::strtoul(argv[i], nullptr, 0)), DefaultRootWindow(dpy), False,
            GrabModeAsync, GrabModeAsync);
    XSync(dpy, False);
    std::puts(refused ? "refused" : "ready");
    std::fflush(stdout);
    for (;;)
        pause();
}
