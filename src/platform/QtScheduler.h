#pragma once

#include "platform/Scheduler.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

class QTimer;

namespace velmo {

// The program's scheduler on Qt's timers and monotonic clock. Lives on the GUI thread.
class QtScheduler final : public QObject, public Scheduler {
public:
    explicit QtScheduler(QObject* parent = nullptr);
    ~QtScheduler() override;

    Duration now() const override;
    TaskId after(Duration delay, std::function<void()> task) override;
    void cancel(TaskId id) override;

private:
    QElapsedTimer m_clock;
    QHash<TaskId, QTimer*> m_timers;
    TaskId m_next = 1;
};

} // namespace velmo
