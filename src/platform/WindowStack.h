#pragma once

#include "platform/FrontApplication.h"

#include <QPoint>
#include <optional>

namespace velmo {

// The top-level windows of other applications as the window manager stacks them: which one is under a
// point of the screen, bringing one to the front, and whether a key is held now. GUI thread.
class WindowStack {
public:
    struct Window {
        quint64 id = 0;
        RunningApplication app;
        bool operator==(const Window&) const = default;
    };

    virtual ~WindowStack() = default;
    // The front-most normal window of another process that contains the global point; none when there is
    // none (the desktop, docks and the program's own windows do not count).
    virtual std::optional<Window> windowAt(QPoint global) = 0;
    // Asks the window manager to bring the window to the front and give it the keyboard.
    virtual void activate(const Window& window) = 0;
    // Brings the front-most window of the application to the front; false when it has none.
    virtual bool activateApplication(const RunningApplication& app) = 0;
    // True while Escape is held down.
    virtual bool escapeHeld() = 0;
};

} // namespace velmo
