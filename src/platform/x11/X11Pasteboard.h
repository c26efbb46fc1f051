#pragma once

#include "platform/Pasteboard.h"

#include <chrono>
#include <memory>
#include <tl/expected.hpp>

namespace velmo {

// The CLIPBOARD selection as the program's pasteboard. A thread of its own, on its own X connection, counts
// owner changes (XFixes) and serves what the program wrote, reporting each read with the reader's process;
// read handles open their own connection and bound every request by a time-out. Made on the GUI thread.
class X11Pasteboard final : public Pasteboard {
    Q_OBJECT
public:
    struct Options {
        QByteArray display; // empty: $DISPLAY
        std::chrono::milliseconds requestTimeout { 2000 };
        // One copy's whole read, checked between requests: an owner that answers each of many targets just
        // inside the time-out holds the reader no longer than this (and one request more).
        std::chrono::milliseconds copyTimeout { 5000 };
    };

    static tl::expected<std::unique_ptr<X11Pasteboard>, QString> create(const Options& options);
    static tl::expected<std::unique_ptr<X11Pasteboard>, QString> create() { return create(Options {}); }
    ~X11Pasteboard() override;

    qint64 changeCount() const override;
    std::unique_ptr<PasteboardContents> open(std::stop_token stop) override;
    using Pasteboard::open;
    bool write(const QList<PasteboardItem>& items, QObject* context, ReadHandler onRead) override;
    using Pasteboard::write;

    struct State;

private:
    explicit X11Pasteboard(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

} // namespace velmo
