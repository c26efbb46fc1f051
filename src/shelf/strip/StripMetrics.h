#pragma once

#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <utility>

namespace velmo {

// Where the cards of a card strip lie: a run of `count` equal frames along one axis, `spacing` apart inside
// `insets`. Positions are in content coordinates, which run along the whole strip from its start.
struct StripMetrics {
    // Space kept before and after a card scrolled into view.
    struct ScrollMargins {
        qreal before = 14;
        qreal after = 14;
    };

    bool vertical = false;
    QSizeF itemSize { 272, 292 };
    qreal spacing = 16;
    QMarginsF insets;
    int count = 0;

    // From one card's start to the next one's.
    qreal pitch() const;
    // Where the first card starts along the axis.
    qreal leading() const;
    // The length along the axis of insets plus cards plus spacing.
    qreal contentLength() const;
    // The frame of an item; none for an index outside the list.
    std::optional<QRectF> frameForIndex(int index) const;
    // The frame an index would have, whether or not it is in the list.
    QRectF frameAt(int index) const;
    // The item whose frame holds the content point; none between cards or beyond them.
    std::optional<int> indexAt(const QPointF& contentPoint) const;
    // The first and last items whose frames meet [from, to) along the axis; last < first when none does.
    std::pair<int, int> rangeFor(qreal from, qreal to) const;
    // A point of the strip's own coordinates in content coordinates, the strip scrolled to `offset`.
    QPointF toContent(const QPointF& stripPoint, qreal offset) const;
    // 14 before and after on a horizontal strip; 128 before and 14 after on a vertical one (a side shelf's
    // cards run under its header).
    ScrollMargins scrollMargins() const;
};

} // namespace velmo
