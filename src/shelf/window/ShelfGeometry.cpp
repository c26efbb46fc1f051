/*
 * Computes the shelf's frame from screen, edge and scale, then the card size and insets from the
 * content's size. The frame adds 48 to the card width on a side shelf and 73 to the card height
 * otherwise, and cardSize takes the same amounts off again, so the two must change together.
 */
#include "shelf/window/ShelfGeometry.h"

#include <algorithm>
#include <cmath>

namespace velmo::ShelfGeometry {

Qt::WindowFlags level()
{
    return Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint;
}

int rounded(double x) { return int(std::round(x)); }

QRect frame(ShelfEdge edge, const QRect& screen, const QRect& available, double scale)
{
    const QRect& v = available;
    const int screenBottom = screen.y() + screen.height();
    switch (edge) {
    case ShelfEdge::left:
    case ShelfEdge::right: {
        // Scale 1 gives 272 + 48 = 320; scale 0.82 gives 271, raised to 300. The work area less 16
        // wins over that minimum.
        const int width = std::min(v.width() - 16, std::max(rounded(cardBaseWidth * scale) + 48, 300));
        const int height = v.height() - 16;
        const int x = edge == ShelfEdge::left ? v.x() + 8 : v.x() + v.width() - width - 8;
        return QRect(x, v.y() + 8, width, height);
    }
    case ShelfEdge::bottom:
    case ShelfEdge::top: {
        // From the work area's top down to the screen's own bottom.
        const int height = std::min(screenBottom - v.y() - 16, rounded(cardBaseHeight * scale) + 73);
        const int width = v.width() - 16;
        const int y = edge == ShelfEdge::bottom ? screenBottom - 8 - height : v.y() + 8;
        return QRect(v.x() + 8, y, width, height);
    }
    }
    return {};
}

QSizeF cardSize(ShelfEdge edge, const QSizeF& shelf, double scale)
{
    double f
        = ShelfEdges::isVertical(edge) ? (shelf.width() - 48) / cardBaseWidth : (shelf.height() - 73) / cardBaseHeight;
    f = std::max(f, 0.1);
    // A side shelf 300 wide would allow 252 / 272, about 0.93, but at scale 0.82 the cards stay at
    // 0.82.
    f = std::min(f, scale);
    return { cardBaseWidth * f, cardBaseHeight * f };
}

QMarginsF sectionInsets(ShelfEdge edge, const QSizeF& content, double cardWidth)
{
    if (ShelfEdges::isVertical(edge)) {
        // Content 300 wide with cards of 223.04 leaves 38.48 a side, floored to 38 so the column
        // starts on a whole pixel.
        const double m = std::max(12.0, std::floor((content.width() - cardWidth) * 0.5));
        return QMarginsF(m, 138, m, 16); // left, top, right, bottom
    }
    return QMarginsF(14, 57, 14, 15);
}

QPoint towardsEdge(ShelfEdge edge, int distance)
{
    // Screen y grows downwards, so moving towards the bottom edge is positive.
    switch (edge) {
    case ShelfEdge::bottom:
        return { 0, distance };
    case ShelfEdge::top:
        return { 0, -distance };
    case ShelfEdge::left:
        return { -distance, 0 };
    case ShelfEdge::right:
        return { distance, 0 };
    }
    return {};
}

} // namespace velmo::ShelfGeometry
