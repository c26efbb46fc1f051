#include "shelf/window/ShelfWindowMotion.h"

#include "theme/Motion.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

namespace velmo::ShelfWindowMotion {

namespace {
    void stop(QWidget* window)
    {
        // A zero-length request replaces a running animation and sets the value at once.
        Motion::animate(window, "geometry", window->geometry(), 0);
        Motion::animate(window, "windowOpacity", window->windowOpacity(), 0);
    }
} // namespace

bool orderFront(QWidget* window, const QRect& frame, double opacity)
{
    if (!window)
        return false;
    stop(window);
    window->setGeometry(frame);
    window->setWindowOpacity(opacity);
    window->show();
    window->raise();
    window->activateWindow();
    // Shown again right after a hide, the window may still be Qt's focus window: Qt defers the end of focus
    // for a moment in case the focus comes back, and the focus-in that then comes changes nothing for it,
    // while hiding the widget already cleared the active window. Left alone the shelf would hold the keyboard
    // without being active. Should the window manager refuse the focus, Qt's deferred focus-out clears both.
    if (QGuiApplication::focusWindow() != window->windowHandle() || QApplication::activeWindow() == window)
        return false;
    QApplication::setActiveWindow(window);
    return true;
}

void animate(QWidget* window, const QRect& frame, double opacity, double seconds, const QEasingCurve& curve)
{
    if (!window)
        return;
    Motion::animate(window, "geometry", frame, seconds, curve);
    Motion::animate(window, "windowOpacity", opacity, seconds, curve);
}

void orderOut(QWidget* window, const QRect& frame)
{
    if (!window)
        return;
    stop(window);
    window->hide();
    window->setWindowOpacity(1);
    window->setGeometry(frame);
}

} // namespace velmo::ShelfWindowMotion
