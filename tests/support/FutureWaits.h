#pragma once

#include "store/HistoryStore.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {

// Waits (running the event loop) for a future and gives its result, or a default value when it gave none
// in time; the wait failing is a test failure.
template <typename T> T waitForResult(QFuture<T> future, int timeoutMs = 30'000)
{
    EXPECT_TRUE(QTest::qWaitFor([&]() { return future.isFinished(); }, timeoutMs));
    return future.isFinished() && future.resultCount() > 0 ? future.result() : T {};
}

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

// The value of a finished store operation that must have succeeded.
template <typename T> T stored(QFuture<StoreResult<T>> future)
{
    auto result = future.result();
    EXPECT_TRUE(result.has_value());
    if constexpr (!std::is_void_v<T>)
        return result ? *result : T {};
}

} // namespace velmo::test
