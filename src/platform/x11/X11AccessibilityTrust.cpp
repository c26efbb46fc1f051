/*
 * Asks the X server over a short-lived connection for both extensions and keeps the answer, which
 * requestTrust() returns without asking again.
 */
#include "platform/x11/X11AccessibilityTrust.h"

#include <X11/Xlib.h>

namespace velmo {

X11AccessibilityTrust::X11AccessibilityTrust(const QByteArray& display)
    : m_display(display)
{
    reread();
}

bool X11AccessibilityTrust::reread()
{
    // Both count as missing until the server has answered, so a failed connection leaves them
    // listed.
    m_missing = { QStringLiteral("XTEST"), QStringLiteral("RECORD") };
    m_trusted = false;
    Display* dpy = XOpenDisplay(m_display.isEmpty() ? nullptr : m_display.constData());
    if (!dpy)
        return false;
    int opcode = 0, event = 0, error = 0;
    m_missing.clear();
    for (const char* name : { "XTEST", "RECORD" })
        if (!XQueryExtension(dpy, name, &opcode, &event, &error))
            m_missing.append(QString::fromLatin1(name));
    m_trusted = m_missing.isEmpty();
    XCloseDisplay(dpy);
    return m_trusted;
}

bool X11AccessibilityTrust::requestTrust()
{
    if (!m_trusted && !m_explained && onExplain) {
        // Set before the call, so that a callback asking for trust again does not recurse.
        m_explained = true;
        onExplain();
    }
    return m_trusted;
}

} // namespace velmo
