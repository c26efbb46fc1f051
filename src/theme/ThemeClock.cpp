/*
 * Hands out the scheduler put in place by set() or, while that is null, one Qt scheduler built on
 * first use.
 */
#include "theme/ThemeClock.h"

#include "platform/QtScheduler.h"

namespace velmo::ThemeClock {

namespace {
    Scheduler* g_clock = nullptr;
}

Scheduler& get()
{
    if (!g_clock) {
        static auto* own = new QtScheduler; // lives for the process
        return *own;
    }
    return *g_clock;
}

void set(Scheduler* clock) { g_clock = clock; }

} // namespace velmo::ThemeClock
