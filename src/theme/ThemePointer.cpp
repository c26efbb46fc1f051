/*
 * Keeps one process-wide pointer, null until set, and hands it back as given.
 */
#include "theme/ThemePointer.h"

namespace velmo::ThemePointer {

namespace {
    PointerWatch* g_pointerWatch = nullptr;
}

PointerWatch* get() { return g_pointerWatch; }

void set(PointerWatch* watch) { g_pointerWatch = watch; }

} // namespace velmo::ThemePointer
