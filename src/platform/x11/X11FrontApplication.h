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
// GUI thread, on an X connection of its own (only the server is asked, never another client).
class X11FrontApplication final : public FrontApplication {
    Q_OBJECT
public:
    static tl::expected<std::unique_ptr<X11FrontApplication>, QString> create(const QByteArray& display = {});
    ~X11FrontApplication() override;

    std::optional<RunningApplication> frontmost() override;
    bool isRunning(const RunningApplication& app) override;

    struct Connection;

private:
    explicit X11FrontApplication(std::unique_ptr<Connection> connection);
    void readEvents();

    std::unique_ptr<Connection> m_x;
    std::unique_ptr<DesktopEntries> m_entries;
    QSocketNotifier* m_notifier = nullptr;
    std::optional<RunningApplication> m_lastFront;
};

} // namespace velmo
