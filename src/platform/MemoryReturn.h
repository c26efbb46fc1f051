#pragma once

#include <QtGlobal>

namespace velmo {

// Hands memory of huge copies back to the system. A 16 MB copy passes through buffers of tens of megabytes
// (its text, its stored encoding); the C allocator would keep them for reuse and the process would stay
// that much larger after the copy is gone. Process-wide; safe on any thread.
namespace MemoryReturn {
    // Serves every buffer of at least `threshold` bytes from its own mapping, unmapped when freed (the
    // allocator otherwise raises its threshold after each such free, up to 32 MB). Call once, early.
    void mapLargeBuffers(qsizetype threshold = 1 << 20);
    // Returns freed memory at the end of every heap to the system.
    void trim();
} // namespace MemoryReturn

} // namespace velmo
