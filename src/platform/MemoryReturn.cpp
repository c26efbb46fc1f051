#include "platform/MemoryReturn.h"

#include <mutex>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace velmo::MemoryReturn {

namespace {
#ifdef __GLIBC__
    // The C library sets its heap up on first use without a lock of its own: where another allocator serves
    // malloc (a sanitizer's, or one preloaded), the first trim or setting is that first use, and two threads making
    // it at once walk bins not yet set up. The calls here are rare; one at a time costs nothing.
    std::mutex& heapCalls()
    {
        static std::mutex calls;
        return calls;
    }
#endif
} // namespace

void mapLargeBuffers(qsizetype threshold)
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [threshold] {
        const std::lock_guard lock(heapCalls());
        mallopt(M_MMAP_THRESHOLD, int(threshold));
    });
#else
    Q_UNUSED(threshold);
#endif
}

void trim()
{
#ifdef __GLIBC__
    const std::lock_guard lock(heapCalls());
    malloc_trim(0);
#endif
}

} // namespace velmo::MemoryReturn
