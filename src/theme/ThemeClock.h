#pragma once

#include "platform/Scheduler.h"

namespace velmo::ThemeClock {

// The clock of the theme's timed steps (ring frames, mascot returns). The program's own Qt clock unless
// a test puts its fake in place; the pointer stays owned by the caller.
Scheduler& get();
void set(Scheduler* clock);

} // namespace velmo::ThemeClock
