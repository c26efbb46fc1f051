#include "platform/MemoryReturn.h"

#include <mutex>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace velmo::MemoryReturn {

void mapLargeBuffers(qsizetype threshold)
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [threshold] { mallopt(M_MMAP_THRESHOLD, int(threshold)); });
#else
    Q_UNUSED(threshold);
#endif
}

void trim()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace velmo::MemoryReturn
