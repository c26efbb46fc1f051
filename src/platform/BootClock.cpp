/*
 * Reads the kernel's CLOCK_BOOTTIME and drops fractions of a millisecond: 2 s and 1,999,999 ns
 * give 2001 ms.
 */
#include "platform/BootClock.h"

#include <ctime>

namespace velmo {

std::chrono::milliseconds BootClock::now()
{
    timespec time {};
    ::clock_gettime(CLOCK_BOOTTIME, &time);
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec));
}

} // namespace velmo
