#pragma once

#include "store/HistoryStore.h"

#include <QFuture>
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

// The value of a finished store operation that must have succeeded.
template <typename T> T stored(QFuture<StoreResult<T>> future)
{
    auto result = future.result();
    EXPECT_TRUE(result.has_value());
    if constexpr (!std::is_void_v<T>)
        return result ? *result : T {};
}

} // namespace velmo::test
