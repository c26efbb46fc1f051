#pragma once

#include "platform/PointerWatch.h"

#include <memory>

namespace velmo {

// Button presses on the whole screen from the X Input 2 raw events of the root window, read on a connection
// of its own (nothing is grabbed, so every application still gets its clicks). The connection opens at the
// first start; events are selected only while the watch runs. GUI thread.
class X11PointerWatch final : public PointerWatch {
    Q_OBJECT
public:
    explicit X11PointerWatch(QObject* parent = nullptr);
    ~X11PointerWatch() override;

    void start() override;
    void stop() override;
    // Whether the server offers X Input 2 (false once opening the connection failed).
    bool isAvailable() const;

private:
    struct Connection;
    bool open();
    void select(bool on);
    void readEvents();

    std::unique_ptr<Connection> m_connection;
    bool m_failed = false;
    int m_starts = 0;
};

} // namespace velmo
