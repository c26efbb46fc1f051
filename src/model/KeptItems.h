#pragma once

namespace velmo {

// Items in the filter that retention spares, and why (an item may count under several reasons).
struct KeptItems {
    int total = 0;
    int saved = 0;
    int pinned = 0;
    int reminders = 0;
    int shortcuts = 0;
    bool operator==(const KeptItems&) const = default;
};

} // namespace velmo
