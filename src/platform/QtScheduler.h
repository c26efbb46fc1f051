#pragma once

#include "platform/Scheduler.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

namespace velmo {

// The program's scheduler on Qt's timers and monotonic clock: one precise object timer per task, so a poll
// costs no allocation and no task runs before its delay. Lives on the GUI thread; tasks run there.
class QtScheduler final : public QObject, public Scheduler {
public:
    explicit QtScheduler(QObject* parent = nullptr);

    Duration now() const override;
    TaskId after(Duration delay, QObject* context, std::function<void()> task) override;
    void cancel(TaskId id) override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Task {
        TaskId id;
        QObject* context;
        std::function<void()> run;
    };
    // Drops every task of a context that is being destroyed.
    void forget(QObject* context);

    QElapsedTimer m_clock;
    QHash<int, Task> m_byTimer;
    QHash<TaskId, int> m_timerOf;
    // Contexts whose destruction is followed: one hook each, kept while the context lives.
    QHash<QObject*, QMetaObject::Connection> m_watched;
    TaskId m_next = 1;
};

} // namespace velmo
