#pragma once

#include <QString>
#include <functional>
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
class FrontApplication {
public:
    using ActivationHandler = std::function<void(const RunningApplication&)>;

    virtual ~FrontApplication() = default;

    // The application owning the active window; none when there is no active window.
    virtual std::optional<RunningApplication> frontmost() = 0;
    // True while the application's process still runs.
    virtual bool isRunning(const RunningApplication& app) = 0;
    // Called on the GUI thread each time another application comes to the front; returns a token for
    // removeActivationObserver.
    virtual int addActivationObserver(ActivationHandler handler) = 0;
    virtual void removeActivationObserver(int token) = 0;
};

} // namespace velmo
