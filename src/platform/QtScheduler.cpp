#include "platform/QtScheduler.h"

#include <QTimerEvent>

namespace velmo {

QtScheduler::QtScheduler(QObject* parent)
    : QObject(parent)
{
    m_clock.start();
}

Scheduler::Duration QtScheduler::now() const { return Duration(m_clock.elapsed()); }

Scheduler::TaskId QtScheduler::after(Duration delay, QObject* context, std::function<void()> task)
{
    Q_ASSERT(context);
    const TaskId id = m_next++;
    if (!m_watched.contains(context))
        m_watched.insert(context, connect(context, &QObject::destroyed, this, [this, context] { forget(context); }));
    // A precise timer at every delay: Qt's coarse timer moves its deadline to a round time up to 5 % either way,
    // so it may fire early (a quarter of a second at five seconds), and a task must not run before its delay.
    const int timer = startTimer(std::chrono::milliseconds(std::max<qint64>(0, delay.count())), Qt::PreciseTimer);
    m_byTimer.insert(timer, Task { id, context, std::move(task) });
    m_timerOf.insert(id, timer);
    return id;
}

void QtScheduler::cancel(TaskId id)
{
    const auto it = m_timerOf.constFind(id);
    if (it == m_timerOf.constEnd())
        return;
    killTimer(it.value());
    m_byTimer.remove(it.value());
    m_timerOf.erase(it);
}

void QtScheduler::forget(QObject* context)
{
    m_watched.remove(context);
    for (auto it = m_byTimer.begin(); it != m_byTimer.end();) {
        if (it->context != context) {
            ++it;
            continue;
        }
        killTimer(it.key());
        m_timerOf.remove(it->id);
        it = m_byTimer.erase(it);
    }
}

void QtScheduler::timerEvent(QTimerEvent* event)
{
    const int timer = event->timerId();
    killTimer(timer);
    const auto it = m_byTimer.find(timer);
    if (it == m_byTimer.end())
        return;
    const Task task = std::move(it.value());
    m_byTimer.erase(it);
    m_timerOf.remove(task.id);
    task.run();
}

} // namespace velmo
