/*
 * Forwards each settings colour to the shared palette and holds no colours itself. Apart from
 * accent, which is a plain QColor, these return adaptive colours that a widget resolves for its
 * own look before painting.
 */
#pragma once

#include "theme/Colors.h"

namespace velmo::SettingsPalette {

// The settings windows' names for the shared palette.
inline QColor accent() { return Colors::velmoBlue(); }
inline const AdaptiveColor& accentText() { return Colors::velmoAccentText(); }
inline const AdaptiveColor& accentSoft() { return Colors::velmoAccentSoft(); }
inline const AdaptiveColor& ink() { return Colors::velmoInk(); }
inline const AdaptiveColor& secondary() { return Colors::velmoSecondary(); }
inline const AdaptiveColor& tertiary() { return Colors::velmoTertiary(); }
inline const AdaptiveColor& card() { return Colors::velmoCard(); }
// This is the card's own line colour, not the velmoLine used elsewhere.
inline const AdaptiveColor& line() { return Colors::velmoCardLine(); }
inline const AdaptiveColor& wash() { return Colors::velmoWash(); }
inline const AdaptiveColor& canvas() { return Colors::velmoCanvas(); }

} // namespace velmo::SettingsPalette
