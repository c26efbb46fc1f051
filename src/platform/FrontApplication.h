#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace velmo {

// An application as the program tells it apart: its identity (desktop-file ID without ".desktop", or the
// window class), its display name and process.
struct RunningApplication {
    QString identifier;
    QString name;
    qint64 pid = 0;

    bool operator==(const RunningApplication&) const = default;
};

// Which application is in front, and when another one comes to the front. GUI thread; asks only the X
// server, never another client.
class FrontApplication : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The application owning the active window; none when there is no active window.
    virtual std::optional<RunningApplication> frontmost() = 0;
    // True while the application's process still runs.
    virtual bool isRunning(const RunningApplication& app) = 0;

    // An opaque handle of a top-level window; 0 is no window.
    using WindowId = quint64;
    // The window that is active now, whatever its application; 0 when none is (or the probe cannot tell).
    virtual WindowId activeWindow() { return 0; }
    // Asks the window manager to make `window` active as a task bar would, so that its focus-stealing
    // prevention lets the request through. Returns at once: true when the request went out; the window
    // manager may still refuse it, and a window that has gone is ignored. False for 0, and when windows
    // cannot be activated (the default).
    virtual bool activate(WindowId window)
    {
        Q_UNUSED(window);
        return false;
    }

Q_SIGNALS:
    // Another application came to the front; emitted on the GUI thread. frontmost() called from here on
    // already answers `app`.
    void didActivateApplication(const velmo::RunningApplication& app);
};

} // namespace velmo
