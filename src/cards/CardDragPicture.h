#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

class QDrag;

namespace velmo {

// The picture that travels with a dragged card: the card alone, or for several items a pile of up to two
// tilted back cards under the card with a count badge over its top right corner. Pure drawing; any thread.
namespace CardDragPicture {
    // Points the pointer must move beyond (strictly) before a card drag starts.
    constexpr qreal startThreshold = 4;
    // How far the pile's picture reaches beyond the card on every side.
    constexpr qreal pileMargin = 26;
    constexpr qreal cornerRadius = 14;

    struct Result {
        QImage image; // in device pixels, with the card's device pixel ratio
        qreal margin = 0; // in points
    };

    // True when the pointer has moved far enough from where the press began (both in the same units).
    bool passesThreshold(QPointF down, QPointF now);

    // `card` is the card's own picture (its device pixel ratio gives the point size); `fill` and `line`
    // colour the back cards. A count below 2 gives the card's picture and no margin.
    Result compose(const QImage& card, int count, const QColor& fill, const QColor& line);

    // The picture for a desktop without a compositing manager, where the platform cuts the drag window to the
    // picture's opaque part and half-transparent pixels would show dark: every pixel becomes either fully
    // transparent (below half) or opaque in its own colour.
    QImage cutOut(const QImage& picture);

    // The count badge's rectangle in pile coordinates for a card rectangle and the count's text size.
    QRectF badgeRect(const QRectF& card, QSizeF text);
} // namespace CardDragPicture

// Lets go of a finished drag once a foreign drop target can no longer ask for its data.
void releaseLater(QDrag* drag);

} // namespace velmo
