#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>

class QObject;

namespace velmo {

// The one clock and timer service of the program: every delay, poll and time-out goes through it so that
// timing rules can be tested with a fake clock. Used on the GUI thread; tasks run on the GUI thread.
class Scheduler {
public:
    using TaskId = quint64; // 0 is never a valid id
    using Duration = std::chrono::milliseconds;

    virtual ~Scheduler() = default;

    // Monotonic time since an arbitrary fixed point; never goes back.
    virtual Duration now() const = 0;
    // Runs `task` once, no earlier than `delay` from now, unless `context` (not null, on the GUI thread) is
    // destroyed first: then the task is forgotten and never runs. Tasks due at the same time run in the order given.
    virtual TaskId after(Duration delay, QObject* context, std::function<void()> task) = 0;
    // Forgets a task that has not run yet; unknown or finished ids are ignored.
    virtual void cancel(TaskId id) = 0;
};

} // namespace velmo
