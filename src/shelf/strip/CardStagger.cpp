/*
 * Works out from the time since the start how opaque each entering card is and how far below its
 * place it sits; it stores nothing but the clamped card count, so entries can be asked for in any
 * order.
 */
#include "shelf/strip/CardStagger.h"

#include <algorithm>

namespace velmo {

CardStagger::CardStagger(int visibleCards)
    : m_count(std::clamp(visibleCards, 0, maxCards))
{
}

double CardStagger::delay(int index) { return firstDelay + delayStep * index; }

CardEntry CardStagger::entry(int index, double seconds) const
{
    if (index < 0 || index >= m_count)
        return {};
    const double local = seconds - delay(index);
    if (local <= 0)
        return { 0, riseFrom };
    if (local >= std::max(fadeSeconds, Motion::settlingDuration(rise)))
        return {};
    // The fade may end before the spring has settled, so its progress is capped at 1 while the
    // rise goes on.
    const double opacity = Motion::curve().valueForProgress(std::min(1.0, local / fadeSeconds));
    return { opacity, riseFrom * (1 - Motion::springProgress(rise, local)) };
}

double CardStagger::duration() const
{
    if (m_count == 0)
        return 0;
    return delay(m_count - 1) + std::max(fadeSeconds, Motion::settlingDuration(rise));
}

} // namespace velmo
