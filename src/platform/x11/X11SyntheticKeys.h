#pragma once

#include <QMutex>
#include <chrono>
#include <deque>

namespace velmo {

// The key events the program posted itself and has not yet seen come back through the key stream, so that
// the stream can leave them out. Shared by the key poster and the key stream; safe on any thread.
class X11SyntheticKeys {
public:
    void posted(quint32 keycode, bool down);
    // True (and forgotten) when this event is one the program posted.
    bool takeIfOwn(quint32 keycode, bool down);

private:
    struct Entry {
        quint32 keycode;
        bool down;
        std::chrono::steady_clock::time_point at;
    };
    QMutex m_mutex;
    std::deque<Entry> m_entries;
};

} // namespace velmo
