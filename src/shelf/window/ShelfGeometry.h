#pragma once

#include "model/ShelfEdge.h"

#include <QMarginsF>
#include <QRect>
#include <QSizeF>
#include <Qt>

namespace velmo {

// Where the shelf sits and how large its cards are. Screen rectangles are in Qt's global coordinates
// (device-independent pixels, y growing downwards).
namespace ShelfGeometry {

    // The card's own drawing space.
    inline constexpr double cardBaseWidth = 272;
    inline constexpr double cardBaseHeight = 292;

    // The window kind of the shelf: a frameless window kept above ordinary windows and docks. (Sticky, off
    // the taskbar and pager are window-manager states set through WindowStates.)
    Qt::WindowFlags level();

    // x rounded to the nearest whole number, halves away from zero.
    int rounded(double x);

    // The shelf's frame at `edge` of a screen with frame `screen` and work area `available` (the screen
    // without panels and docks), for cards of `scale` (1 regular, 0.82 compact). A bottom shelf measures from
    // the screen's own bottom, so it may cover a bottom panel.
    QRect frame(ShelfEdge edge, const QRect& screen, const QRect& available, double scale);

    // The card size for a shelf whose content is `shelf` large: the cards fill the strip's depth, never
    // grow beyond `scale`, never shrink below a tenth.
    QSizeF cardSize(ShelfEdge edge, const QSizeF& shelf, double scale);

    // The card strip's insets (top, left, bottom, right) for a shelf whose content is `content` large with
    // cards `cardWidth` wide: a side shelf centres its column, a bottom or top shelf leaves room for its header.
    QMarginsF sectionInsets(ShelfEdge edge, const QSizeF& content, double cardWidth);

    // How far the shelf slides when it opens and closes, towards its edge.
    QPoint towardsEdge(ShelfEdge edge, int distance);

} // namespace ShelfGeometry

} // namespace velmo
