#pragma once

#include "cards/CardContent.h"
#include "cards/CardLook.h"

class QPainter;

namespace velmo {

// Paints one whole card into the card's 272 × 292 space: shape and surface, header, body, source pill,
// outline and selection rings. Reads its arguments only. GUI thread.
class CardPainter final {
public:
    static void paint(QPainter& painter, const CardContent& content, const CardDrawState& state, CardLook look,
        qreal devicePixelRatio = 1);
};

} // namespace velmo
