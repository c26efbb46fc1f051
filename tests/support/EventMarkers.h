#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QTest>

namespace velmo::test {

// Markers for tests that show something did NOT happen: instead of waiting a while, something observable is
// made to happen after whatever would have happened, through the same queue, and the test waits for that.
// (support/TimerMarker.h holds the markers for timers and for posted events.)

// A marker for "nothing more came of an answer": made before the answer, it watches the future after every
// watcher the code under test set on it earlier. Watchers are told in the order they were set, through the
// event queue of their thread, so once the marker has been told, every continuation the code had waiting on
// the answer (on this thread) has run, and whatever it did at once is done.
class FutureMarker {
public:
    template <typename T> explicit FutureMarker(QFuture<T> future)
    {
        auto* watcher = new QFutureWatcher<T>(&m_context);
        QObject::connect(watcher, &QFutureWatcherBase::finished, &m_context, [this] { m_told = true; });
        watcher->setFuture(std::move(future));
    }
    // True once told (running the event loop meanwhile); false after the time-out.
    bool wait(int timeoutMs = 10'000)
    {
        return QTest::qWaitFor([this] { return m_told; }, timeoutMs);
    }

private:
    QObject m_context;
    bool m_told = false;
};

} // namespace velmo::test
