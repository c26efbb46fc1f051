/*
 * Maps a card's hover, press, selection and focus flags and its look to size, lift, shadow,
 * stacking and ring in one stateless call.
 */
#include "cards/CardElevation.h"

#include "theme/Colors.h"

namespace velmo {

CardElevation CardElevation::of(const State& s, CardLook look)
{
    CardElevation e;
    const bool dark = CardLooks::isDarkish(look);
    const bool lightFocus = s.selected && s.focused && !dark;
    if (s.pressed) {
        e.scale = 0.975;
        e.lift = 0;
    } else {
        e.scale = 1;
        e.lift = s.hovered ? 4 : 0;
    }
    const QColor shadow = CardLooks::resolve(look, Colors::velmoShadow());
    const QColor black(Qt::black);
    // The first match wins: a focused light card keeps the 0.24 black shadow even when hovered.
    // Pressing cancels the lift but leaves the shadow alone.
    if (lightFocus) {
        e.shadowRadius = 16, e.shadowOpacity = 0.24, e.shadowColor = black;
    } else if (s.hovered && dark) {
        e.shadowRadius = 16, e.shadowOpacity = 0.50, e.shadowColor = shadow;
    } else if (s.hovered) {
        e.shadowRadius = 16, e.shadowOpacity = 0.16, e.shadowColor = shadow;
    } else if (dark) {
        e.shadowRadius = 6, e.shadowOpacity = 0.30, e.shadowColor = shadow;
    } else {
        e.shadowRadius = 9, e.shadowOpacity = 0.09, e.shadowColor = shadow;
    }
    e.z = s.selected && s.focused ? 2 : s.hovered ? 1 : 0;
    e.ring = s.selected && s.focused && dark;
    return e;
}

} // namespace velmo
