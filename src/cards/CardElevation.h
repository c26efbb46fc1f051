#pragma once

#include "cards/CardLook.h"

#include <QColor>

namespace velmo {

// How a card lifts, shrinks and casts its shadow for its interaction state and look: arithmetic alone.
struct CardElevation {
    struct State {
        bool hovered = false;
        bool pressed = false;
        bool selected = false;
        bool focused = false;
    };

    qreal scale = 1;
    qreal lift = 0; // upward, in points
    qreal shadowRadius = 9;
    qreal shadowOpacity = 0.09;
    QColor shadowColor;
    int z = 0; // 2 rises above every neighbour, 1 above the resting ones
    bool ring = false; // the metallic ring of the focused card in the dark looks

    static CardElevation of(const State& state, CardLook look);
    bool operator==(const CardElevation&) const = default;
};

} // namespace velmo
