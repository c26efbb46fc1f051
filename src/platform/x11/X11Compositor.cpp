/*
 * Answers from a selection and a property on the X connection that Qt already holds, so nothing
 * here opens or closes a display. compositing() and blurOffered() ask the server afresh at each
 * call, and requestBlurBehind() goes ahead only when both say yes.
 */
#include "platform/x11/X11Compositor.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace velmo {

namespace {
    Display* compositorDisplay()
    {
        // Null without a QGuiApplication, or when Qt runs on a platform other than X11; the
        // callers then answer false.
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return x11 ? x11->display() : nullptr;
    }
} // namespace

bool X11Compositor::compositing() const
{
    // A compositing manager owns the selection _NET_WM_CM_S<screen>.
    Display* display = compositorDisplay();
    if (!display)
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom atom = XInternAtom(display, name.constData(), False);
    return XGetSelectionOwner(display, atom) != None;
}

bool X11Compositor::blurOffered() const
{
    Display* display = compositorDisplay();
    if (!display)
        return false;
    // True asks only for an atom that already exists: a name no client has used cannot be in the
    // list, and None ends the search early.
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    const Atom blur = XInternAtom(display, "_KDE_NET_WM_BLUR_BEHIND_REGION", True);
    if (supported == None || blur == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(
        display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after, &data);
    bool found = false;
    if (status == Success && data && type == XA_ATOM && format == 32) {
        // Xlib hands format 32 items over as longs, the size of an Atom, even where a long has 64
        // bits.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        found = std::find(atoms, atoms + count, blur) != atoms + count;
    }
    if (data)
        XFree(data);
    return found;
}

bool X11Compositor::requestBlurBehind(QWindow* window) const
{
    Display* display = compositorDisplay();
    if (!window || !display || !compositing() || !blurOffered())
        return false;
    // An empty region asks for the whole window.
    const Atom blur = XInternAtom(display, "_KDE_NET_WM_BLUR_BEHIND_REGION", False);
    XChangeProperty(display, Window(window->winId()), blur, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
    // Xlib buffers the request; without the flush it could wait until some later call sends it.
    XFlush(display);
    return true;
}

} // namespace velmo
