#pragma once

#include "platform/FrontApplication.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <memory>
#include <tl/expected.hpp>

class QSocketNotifier;

namespace velmo {

class DesktopEntries;

// The front application from _NET_ACTIVE_WINDOW on the root window, named by its desktop-file ID through
// the window's _GTK_APPLICATION_ID, WM_CLASS or executable; activations from PropertyNotify on the root.
// Windows are activated with a _NET_ACTIVE_WINDOW request to the window manager, marked as a pager's and
// carrying a fresh server time. GUI thread, on an X connection of its own (only the server is asked, never
// another client).
class X11FrontApplication final : public FrontApplication {
    Q_OBJECT
public:
    static tl::expected<std::unique_ptr<X11FrontApplication>, QString> create(const QByteArray& display = {});
    ~X11FrontApplication() override;

    std::optional<RunningApplication> frontmost() override;
    bool isRunning(const RunningApplication& app) override;
    WindowId activeWindow() override;
    bool activate(WindowId window) override;

    struct Connection;

private:
    explicit X11FrontApplication(std::unique_ptr<Connection> connection);
    void readEvents();
    void drainSoon();
    // The server's current time, read from the notice of an empty change to a property of our own window.
    uint32_t serverTime();

    std::unique_ptr<Connection> m_x;
    std::unique_ptr<DesktopEntries> m_entries;
    QSocketNotifier* m_notifier = nullptr;
    std::optional<RunningApplication> m_lastFront;
    bool m_drainPosted = false;
    // An activation seen while waiting for something else, still to be looked at.
    bool m_activeChangeSeen = false;
};

} // namespace velmo
