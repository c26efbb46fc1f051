#pragma once

#include "platform/Scheduler.h"

#include <QObject>
#include <QPointer>
#include <algorithm>
#include <map>

namespace velmo::test {

// A manual clock: time moves only through advance(), which runs the tasks that fall due, in order. A task
// whose context is gone is forgotten, as the program's scheduler forgets it.
class FakeScheduler final : public Scheduler {
public:
    Duration now() const override { return m_now; }
    TaskId after(Duration delay, QObject* context, std::function<void()> task) override
    {
        Q_ASSERT(context);
        const TaskId id = m_next++;
        m_tasks.emplace(std::make_pair(m_now + std::max(delay, Duration(0)), id),
            Task { QPointer<QObject>(context), std::move(task) });
        return id;
    }
    void cancel(TaskId id) override
    {
        for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it)
            if (it->first.second == id) {
                m_tasks.erase(it);
                return;
            }
    }

    // Moves the clock forward by `delta`, running every task due up to then (also those scheduled meanwhile).
    void advance(Duration delta)
    {
        const Duration end = m_now + delta;
        forgetOrphans();
        while (!m_tasks.empty() && m_tasks.begin()->first.first <= end) {
            auto node = m_tasks.extract(m_tasks.begin());
            m_now = node.key().first;
            if (!node.mapped().context)
                continue;
            ++m_ran;
            node.mapped().run();
        }
        m_now = end;
    }
    std::size_t pendingCount() const
    {
        return std::size_t(std::count_if(
            m_tasks.begin(), m_tasks.end(), [](const auto& entry) { return !entry.second.context.isNull(); }));
    }
    // Tasks run so far: the wake-ups a program on this clock would have had.
    std::size_t ranCount() const { return m_ran; }

private:
    struct Task {
        QPointer<QObject> context;
        std::function<void()> run;
    };
    void forgetOrphans()
    {
        std::erase_if(m_tasks, [](const auto& entry) { return entry.second.context.isNull(); });
    }

    Duration m_now { 0 };
    TaskId m_next = 1;
    std::size_t m_ran = 0;
    std::map<std::pair<Duration, TaskId>, Task> m_tasks;
};

} // namespace velmo::test
