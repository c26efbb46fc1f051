#pragma once

#include "cards/CardContent.h"
#include "cards/CardLook.h"

class QPainter;
class QPainterPath;

namespace velmo {

// Paints one whole card into the card's 272 × 292 space: shape and surface, header, body, source pill,
// outline and selection rings. Reads its arguments only. GUI thread.
class CardPainter final {
public:
    static void paint(QPainter& painter, const CardContent& content, const CardDrawState& state, CardLook look,
        qreal devicePixelRatio = 1);
    // The card's rounded outline, and its surface for the look alone.
    static QPainterPath shape();
    static void paintSurface(QPainter& painter, CardLook look, bool reduceTransparency);
    // The outline and the selection rings, drawn last.
    static void paintEdges(QPainter& painter, CardLook look, bool selected, bool focused);
};

} // namespace velmo
