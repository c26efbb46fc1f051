#pragma once

#include <QObject>
#include <QTest>
#include <QTimer>

namespace velmo::test {

// A marker for "a timer of the code did not do anything": runs the event loop until a precise timer started now
// has fired after every timer of at most `intervalMs` that was started before it (Qt may move a coarse timer by
// up to 5 % of its interval). Returns whether the marker fired.
inline bool waitPastTimersOf(int intervalMs)
{
    bool fired = false;
    QTimer marker;
    marker.setSingleShot(true);
    marker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&marker, &QTimer::timeout, [&fired] { fired = true; });
    marker.start(intervalMs + intervalMs / 20 + 1);
    return QTest::qWaitFor([&fired] { return fired; }, intervalMs * 10 + 5000);
}

// A marker for "nothing queued did anything": runs the event loop until an event posted now has been delivered,
// after every event posted before it.
inline bool waitPastPostedEvents()
{
    bool delivered = false;
    QObject context; // drops the marker should the wait fail
    QMetaObject::invokeMethod(
        &context, [&delivered] { delivered = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&delivered] { return delivered; }, 5000);
}

} // namespace velmo::test
