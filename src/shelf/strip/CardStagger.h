#pragma once

#include "shelf/window/ShelfVisibilityHost.h"
#include "theme/Motion.h"

namespace velmo {

// The entry of the first cards when the shelf opens: each of the first 14 in view waits its turn (0.05 s,
// then 0.028 s more per card) invisible and 14 points low, then fades in over 0.3 s and springs up into
// place. A plain timing model: the entry of each card at any time since the start.
class CardStagger {
public:
    static constexpr int maxCards = 14;
    static constexpr double firstDelay = 0.05;
    static constexpr double delayStep = 0.028;
    static constexpr double fadeSeconds = 0.3;
    static constexpr double riseFrom = 14;
    static constexpr Motion::Spring rise { 520, 36 };

    // For this many cards in view (only the first 14 enter).
    explicit CardStagger(int visibleCards);

    int count() const { return m_count; }
    // Seconds from the start until the card begins to enter.
    static double delay(int index);
    // The card's entry `seconds` after the start; cards past the first 14 are always at rest.
    CardEntry entry(int index, double seconds) const;
    // Seconds from the start until every card is at rest.
    double duration() const;

private:
    int m_count;
};

} // namespace velmo
