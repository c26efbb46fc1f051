#include "platform/QtScheduler.h"

#include <QTimer>

namespace velmo {

QtScheduler::QtScheduler(QObject* parent)
    : QObject(parent)
{
    m_clock.start();
}

QtScheduler::~QtScheduler() { qDeleteAll(m_timers); }

Scheduler::Duration QtScheduler::now() const { return Duration(m_clock.elapsed()); }

Scheduler::TaskId QtScheduler::after(Duration delay, std::function<void()> task)
{
    const TaskId id = m_next++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    // Short delays (paste steps, settling) need precision; the coarse timer may be 5% late.
    timer->setTimerType(delay.count() < 1000 ? Qt::PreciseTimer : Qt::CoarseTimer);
    connect(timer, &QTimer::timeout, this, [this, id, task = std::move(task)] {
        if (QTimer* t = m_timers.take(id))
            t->deleteLater();
        task();
    });
    m_timers.insert(id, timer);
    timer->start(int(std::max<qint64>(0, delay.count())));
    return id;
}

void QtScheduler::cancel(TaskId id)
{
    if (QTimer* timer = m_timers.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
}

} // namespace velmo
