#pragma once

#include "theme/AdaptiveColor.h"

namespace velmo::Colors {

// The shared palette. Adaptive colours are resolved per view (ViewAppearance::resolved) at drawing time.
QColor velmoBlue();
const AdaptiveColor& velmoInk();
const AdaptiveColor& velmoSecondary();
const AdaptiveColor& velmoTertiary();
// What velmoTertiary resolves to under Increase Contrast.
const AdaptiveColor& velmoTertiaryContrast();
const AdaptiveColor& velmoCard();
const AdaptiveColor& velmoCardLine();
const AdaptiveColor& velmoShelfSolid();
const AdaptiveColor& velmoCanvas();
const AdaptiveColor& velmoWash();
const AdaptiveColor& velmoWashStrong();
const AdaptiveColor& velmoLine();
const AdaptiveColor& velmoAccentText();
const AdaptiveColor& velmoFreshPlate();
const AdaptiveColor& velmoFreshPlateEdge();
const AdaptiveColor& velmoAccentSoft();
const AdaptiveColor& velmoCodeBackground();
const AdaptiveColor& velmoShadow();

// Fixed translucent colours without variants.
QColor velmoGlassLight();
QColor velmoPaper();
QColor velmoGlass();

// The system's red and green (destructive titles, granted permissions).
QColor systemRed();
QColor systemGreen();

} // namespace velmo::Colors
