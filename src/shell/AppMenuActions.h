#pragma once

#include <chrono>
#include <optional>

namespace velmo {

// What the entries of the application menu do; the shell answers each one. GUI thread.
class AppMenuActions {
public:
    virtual ~AppMenuActions() = default;
    virtual void showShelf() = 0;
    // Capture off; with a duration it comes back on after it.
    virtual void pause(std::optional<std::chrono::seconds> duration) = 0;
    virtual void resume() = 0;
    virtual void openMascotStudio() = 0;
    virtual void erase() = 0;
    virtual void openSettings() = 0;
    virtual void checkForUpdates() = 0;
    virtual void quit() = 0;
};

} // namespace velmo
