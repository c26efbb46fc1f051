#include "platform/x11/X11AccessibilityTrust.h"

#include <X11/Xlib.h>

namespace velmo {

X11AccessibilityTrust::X11AccessibilityTrust(const QByteArray& display)
{
    Display* dpy = XOpenDisplay(display.isEmpty() ? nullptr : display.constData());
    if (!dpy)
        return;
    int opcode = 0, event = 0, error = 0;
    m_trusted = XQueryExtension(dpy, "XTEST", &opcode, &event, &error)
        && XQueryExtension(dpy, "RECORD", &opcode, &event, &error);
    XCloseDisplay(dpy);
}

bool X11AccessibilityTrust::requestTrust()
{
    if (!m_trusted && onExplain)
        onExplain();
    return m_trusted;
}

} // namespace velmo
