/*
 * Keeps the pinboard colours in one fixed list, built on first use, and looks them up by wrapped
 * index.
 */
#include "theme/BoardPalette.h"

#include "model/Board.h"

namespace velmo::BoardPalette {

const QList<QColor>& colors()
{
    // Pinboards store positions in this list, so reordering or inserting entries recolours
    // existing boards.
    static const QList<QColor> palette {
        QColor::fromRgbF(0.341f, 0.486f, 0.988f), // blue
        QColor::fromRgbF(0.61f, 0.42f, 1.0f), // violet
        QColor::fromRgbF(0.95f, 0.37f, 0.65f), // pink
        QColor::fromRgbF(0.95f, 0.33f, 0.36f), // red
        QColor::fromRgbF(0.96f, 0.62f, 0.24f), // orange
        QColor::fromRgbF(0.92f, 0.76f, 0.25f), // yellow
        QColor::fromRgbF(0.24f, 0.75f, 0.48f), // green
        QColor::fromRgbF(0.18f, 0.72f, 0.77f), // teal
        QColor::fromRgbF(0.56f, 0.58f, 0.64f), // grey
    };
    return palette;
}

// at() needs an index inside the list, which paletteIndex() must supply.
QColor color(int index) { return colors().at(Board::paletteIndex(index)); }

} // namespace velmo::BoardPalette
