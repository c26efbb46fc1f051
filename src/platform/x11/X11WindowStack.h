#pragma once

#include "platform/WindowStack.h"

#include <QByteArray>
#include <memory>
#include <tl/expected.hpp>

namespace velmo {

class DesktopEntries;

// The window manager's stacking list (_NET_CLIENT_LIST_STACKING) on an X connection of its own: windows are
// tried from the top, skipping hidden ones, docks, the desktop and this process's windows; activation is a
// _NET_ACTIVE_WINDOW request as a pager makes it; the keyboard's state comes from QueryKeymap. GUI thread.
class X11WindowStack final : public WindowStack {
public:
    static tl::expected<std::unique_ptr<X11WindowStack>, QString> create(const QByteArray& display = {});
    ~X11WindowStack() override;

    std::optional<Window> windowAt(QPoint global) override;
    void activate(const Window& window) override;
    bool escapeHeld() override;
    bool activateApplication(const RunningApplication& app) override;

    struct Connection;

private:
    explicit X11WindowStack(std::unique_ptr<Connection> connection);
    RunningApplication applicationOf(quint32 window) const;

    std::unique_ptr<Connection> m_x;
    std::unique_ptr<DesktopEntries> m_entries;
};

} // namespace velmo
