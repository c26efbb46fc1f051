// Another X client that takes the keyboard for itself: grabs it on the root window and prints "grabbed", or
// "refused" when another client holds it; then waits until it is killed.
#include <X11/Xlib.h>
#include <cstdio>
#include <unistd.h>

int main()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    const int status = XGrabKeyboard(dpy, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(dpy, False);
    std::puts(status == GrabSuccess ? "grabbed" : "refused");
    std::fflush(stdout);
    for (;;)
        pause();
}
