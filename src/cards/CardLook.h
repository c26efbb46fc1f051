#pragma once

#include "theme/AdaptiveColor.h"
#include "theme/VelmoTheme.h"

namespace velmo {

// The look a card is drawn in, derived from the theme and the card's appearance and never stored. The
// liquid-glass look of systems with a glass material does not exist here: light cards use the light glass.
enum class CardLook { Light, Dark, Night };

namespace CardLooks {
    inline bool isDarkish(CardLook look) { return look != CardLook::Light; }
    inline QColor resolve(CardLook look, const AdaptiveColor& color)
    {
        return color.resolve(look == CardLook::Night, look != CardLook::Light, VelmoTheme::increaseContrast());
    }
} // namespace CardLooks

} // namespace velmo
