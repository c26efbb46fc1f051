#pragma once

#include <chrono>

namespace velmo {

// The time since the system started, suspend included: a clock nobody sets, which neither jumps nor stops while
// the machine sleeps. Any thread.
class BootClock {
public:
    static std::chrono::milliseconds now();
};

} // namespace velmo
