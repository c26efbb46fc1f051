/*
 * Converts between item indexes and content coordinates by arithmetic alone. Everything builds on
 * the pitch and the leading inset: frameAt multiplies an index out to a position, while indexAt
 * and rangeFor divide a position back. The vertical flag picks the axis in each method.
 */
#include "shelf/strip/StripMetrics.h"

#include <algorithm>
#include <cmath>

namespace velmo {

qreal StripMetrics::pitch() const { return (vertical ? itemSize.height() : itemSize.width()) + spacing; }

qreal StripMetrics::leading() const { return vertical ? insets.top() : insets.left(); }

qreal StripMetrics::contentLength() const
{
    const qreal ends = vertical ? insets.top() + insets.bottom() : insets.left() + insets.right();
    if (count <= 0)
        return ends;
    const qreal item = vertical ? itemSize.height() : itemSize.width();
    // Spacing lies only between cards: three 272 wide cards 16 apart take 848 plus the insets.
    return ends + count * item + (count - 1) * spacing;
}

std::optional<QRectF> StripMetrics::frameForIndex(int index) const
{
    if (index < 0 || index >= count)
        return std::nullopt;
    return frameAt(index);
}

QRectF StripMetrics::frameAt(int index) const
{
    const qreal along = leading() + index * pitch();
    if (vertical)
        return QRectF(QPointF(insets.left(), along), itemSize);
    return QRectF(QPointF(along, insets.top()), itemSize);
}

std::optional<int> StripMetrics::indexAt(const QPointF& p) const
{
    const qreal along = (vertical ? p.y() : p.x()) - leading();
    if (count <= 0 || along < 0 || !std::isfinite(along))
        return std::nullopt;
    const qreal i = std::floor(along / pitch());
    // Compared before the cast, so a far-off point never overflows the int.
    if (i >= count)
        return std::nullopt;
    const int index = int(i);
    // The pitch includes the gap after a card, so a point in the gap, or beside the card across
    // the axis, still has to be ruled out.
    if (!frameAt(index).contains(p))
        return std::nullopt;
    return index;
}

std::pair<int, int> StripMetrics::rangeFor(qreal from, qreal to) const
{
    if (count <= 0 || to <= from)
        return { 0, -1 };
    const qreal item = vertical ? itemSize.height() : itemSize.width();
    const qreal p = pitch();
    // Item i covers [lead + i p, lead + i p + item): it meets [from, to) when it starts before `to` and ends
    // after `from`.
    const qreal firstReal = std::floor((from - leading() - item) / p) + 1;
    // With no leading inset, item 272 and pitch 288, the range [272, 576) gives first 1 and last
    // 1: card 0 ends at 272 and card 2 starts at 576.
    const qreal lastReal = std::ceil((to - leading()) / p) - 1;
    // The clamps let a range past the end become { count, count - 1 } and one before the start {
    // 0, -1 }, both empty.
    const int first = int(std::clamp<qreal>(firstReal, 0, count));
    const int last = int(std::clamp<qreal>(lastReal, -1, count - 1));
    return { first, last };
}

QPointF StripMetrics::toContent(const QPointF& p, qreal offset) const
{
    return vertical ? p + QPointF(0, offset) : p + QPointF(offset, 0);
}

StripMetrics::ScrollMargins StripMetrics::scrollMargins() const
{
    return vertical ? ScrollMargins { 128, 14 } : ScrollMargins { 14, 14 };
}

} // namespace velmo
