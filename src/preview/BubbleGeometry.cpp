/*
 * Turns an item, a shelf and a screen into the numbers that place a preview bubble.
 * preferredSize() gives the wanted size and caretSide() the edge facing the shelf; placement()
 * takes both and trims the size to the room left. follow() and caretPosition() then work on a
 * frame found that way. Nothing is stored between calls, so the caller carries each result on.
 * Since y grows upwards, top() of a rectangle is its lower edge throughout, and Qt rectangles have
 * to pass through fromQt() first.
 */
#include "preview/BubbleGeometry.h"

#include "model/FileGroup.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace velmo::BubbleGeometry {

namespace {
    // The cap is applied after rounding, so a capped width may be fractional: 680 on a screen 1001
    // wide gives 600.6.
    qreal cappedWidth(qreal value, qreal visibleWidth) { return std::min(rounded(value), 0.6 * visibleWidth); }
    // Raised to at least `low`, then lowered to at most `high`: the upper bound wins when both cannot hold.
    qreal clampUpperWins(qreal value, qreal low, qreal high) { return std::min(std::max(value, low), high); }
} // namespace

qreal rounded(qreal x) { return std::round(x); } // std::round rounds halves away from zero

qreal screenFactor(const std::optional<QRectF>& visible)
{
    if (!visible)
        return 1;
    // A screen 1980 wide gives 1.1; from 2250 upwards the factor stays at 1.25.
    return std::clamp(visible->width() / referenceWidth, 1.0, 1.25);
}

std::optional<qreal> detailRatio(const QString& detail)
{
    // Parts that are not finite numbers are skipped: "1920 × 1080" gives about 1.78, but in "1920
    // × 1080 px" the second part fails to parse, which leaves one number and no ratio.
    QList<qreal> numbers;
    for (const QString& part : detail.split(QStringLiteral(" \u00D7 "))) {
        bool ok = false;
        const double value = part.toDouble(&ok);
        if (ok && std::isfinite(value))
            numbers.append(value);
    }
    // The height check also keeps the division below from dividing by zero.
    if (numbers.size() != 2 || numbers[1] <= 0)
        return std::nullopt;
    return numbers[0] / numbers[1];
}

ClipPresentation presentation(const Clip& clip)
{
    if (clip.kind == ClipKind::text && clip.isCode)
        return ClipPresentation::code;
    return ClipPresentations::classify(clip.kind, clip.preview, false);
}

QSizeF preferredSize(const Clip& clip, const SizeInputs& inputs)
{
    const qreal visibleWidth = inputs.visible ? inputs.visible->width() : noScreenFrame.width();
    const qreal s = screenFactor(inputs.visible);
    const auto height = [](qreal h) { return rounded(h) + extraHeight; };
    switch (presentation(clip)) {
    case ClipPresentation::text: {
        const qreal width = cappedWidth(680 * s, visibleWidth);
        const qreal stop = 380 * s;
        // Text wraps in the width less 52. Without a measurer the 0 + 24 is raised to 96, so the
        // bubble is 218 high; a measured 100 gives 124 and thus 246. Anything above `stop` is cut
        // to it, so a measurer may give up there.
        qreal measured = inputs.measureText ? std::ceil(inputs.measureText(clip.preview, width - 52, stop)) : 0;
        return { width, height(std::clamp(measured + 24, 96.0, std::max(96.0, stop))) };
    }
    case ClipPresentation::link:
        if (inputs.livePage)
            return { cappedWidth(900 * s, visibleWidth), height(560 * s) };
        return { cappedWidth(580 * s, visibleWidth), height(190 * s) };
    case ClipPresentation::color:
        return { cappedWidth(520 * s, visibleWidth), height(262 * s) };
    case ClipPresentation::code: {
        // "\r\n" comes first in the pattern so that such a pair counts as one break. Ten lines of
        // 19 make 190 + 53 = 243, and 365 with the extra height.
        const qsizetype lines
            = std::max<qsizetype>(1, clip.preview.count(QRegularExpression(QStringLiteral("\r\n|\r|\n"))) + 1);
        // Every line whole, its last one too.
        const qreal h
            = std::clamp(std::ceil(qreal(lines) * inputs.codeLineHeight) + codeChrome, 140.0, std::max(140.0, 400 * s));
        return { cappedWidth(760 * s, visibleWidth), height(h) };
    }
    case ClipPresentation::file:
        return { cappedWidth(560 * s, visibleWidth), height(290 * s) };
    case ClipPresentation::files: {
        const int n = FileGroup::count(clip.title, clip.preview);
        // Five files give 4 columns and (5 + 3) / 4 = 2 rows, so 548 by 314 before scaling. Counts
        // above 12 stay at 3 rows, and a count of 0 still gets 2 columns and 1 row.
        const int columns = std::clamp(n, 2, 4);
        const int rows = std::max(1, (std::min(n, 12) + 3) / 4);
        return { cappedWidth((columns * 124 + 52) * s, visibleWidth), height((rows * 134 + 46) * s) };
    }
    case ClipPresentation::image:
    case ClipPresentation::video: {
        // The detail's ratio is preferred to the thumbnail's; 4:3 serves when neither is usable.
        qreal ratio = 4.0 / 3.0;
        if (const auto fromDetail = detailRatio(clip.detail))
            ratio = *fromDetail;
        else if (inputs.thumbnail && inputs.thumbnail->height() > 0 && inputs.thumbnail->width() > 0)
            ratio = inputs.thumbnail->width() / inputs.thumbnail->height();
        const qreal boxWidth = 860 * s;
        const qreal boxHeight = 500 * s;
        qreal fittedWidth = 0;
        qreal fittedHeight = 0;
        // Fits the ratio into the box. At factor 1, 1920 × 1080 is limited by the width: 860 by
        // 483.75, returned as 892 by 630. A square is limited by the height: 500 by 500, returned
        // as 532 by 646.
        if (boxHeight < boxWidth / ratio) {
            fittedHeight = boxHeight;
            fittedWidth = ratio * boxHeight;
        } else {
            fittedWidth = boxWidth;
            fittedHeight = boxWidth / ratio;
        }
        // The 420 floor keeps narrow portraits usable; unlike the other kinds, this width is not
        // capped at 0.6 of the screen.
        return { rounded(std::max(fittedWidth + 32, 420.0)), height(fittedHeight + 24) };
    }
    }
    return { 520, 360 };
}

CaretSide caretSide(const QRectF& shelf, const QRectF& visible)
{
    // Only a shelf clearly taller than wide counts as vertical. The bubble goes to the side where
    // the screen's middle lies, and the caret sits on the opposite edge, facing the shelf.
    if (shelf.height() > 1.2 * shelf.width())
        return visible.center().x() > shelf.center().x() ? CaretSide::left : CaretSide::right;
    return shelf.center().y() > visible.center().y() ? CaretSide::top : CaretSide::bottom;
}

QRectF placement(
    const QSizeF& size, const QRectF& anchor, const QRectF& shelf, const std::optional<QRectF>& screen, CaretSide side)
{
    const QRectF v = screen.value_or(noScreenFrame);
    const qreal w = size.width();
    const qreal h = size.height();
    // Bubble coordinates: top() of a QRectF is its lowest y here, bottom() its highest.
    const qreal vBottom = v.top();
    const qreal vTop = v.bottom();
    if (side == CaretSide::left || side == CaretSide::right) {
        const qreal room
            = side == CaretSide::left ? v.right() - shelf.right() - shelfGap : shelf.left() - v.left() - shelfGap;
        // The caret strip now takes width instead of height, so its 14 points move from one to the
        // other. The minimums are applied last and win even when the room is smaller.
        const qreal width = std::max(std::min(room - margin, w + caretStrip), minSideWidth);
        const qreal height = std::max(std::min(v.height() - 2 * margin, h - caretStrip), minHeight);
        const qreal x = side == CaretSide::left ? shelf.right() + shelfGap : shelf.left() - shelfGap - width;
        // Centred on the anchor, then kept 16 from the screen's ends: with a screen from 0 to 900,
        // a height of 400 and an anchor at 100, y goes from -100 to 16.
        const qreal y = clampUpperWins(anchor.center().y() - height / 2, vBottom + margin, vTop - height - margin);
        return { x, y, width, height };
    }
    const qreal x = clampUpperWins(anchor.center().x() - w / 2, v.left() + margin, v.right() - w - margin);
    if (side == CaretSide::top) {
        const qreal shelfBottom = shelf.top();
        const qreal height = std::max(std::min(shelfBottom - shelfGap - vBottom - margin, h), minHeight);
        // y is derived from the trimmed height, so the bubble's upper edge stays 6 below the shelf
        // however much it shrinks.
        return { x, shelfBottom - shelfGap - height, w, height };
    }
    const qreal y = shelf.bottom() + shelfGap;
    const qreal height = std::max(std::min(vTop - y - margin, h), minHeight);
    return { x, y, w, height };
}

// Moves the frame along one axis only; its size and its distance from the shelf stay as
// placement() set them.
QRectF follow(const QRectF& frame, const QRectF& anchor, const QRectF& v, CaretSide side)
{
    QRectF moved = frame;
    if (side == CaretSide::left || side == CaretSide::right)
        moved.moveTop(clampUpperWins(
            anchor.center().y() - frame.height() / 2, v.top() + margin, v.bottom() - frame.height() - margin));
    else
        moved.moveLeft(clampUpperWins(
            anchor.center().x() - frame.width() / 2, v.left() + margin, v.right() - frame.width() - margin));
    return moved;
}

// For side carets this counts from the lower end upwards, which is the direction
// BubbleShape::outline() expects. The result is not limited to the edge;
// BubbleShape::clampedCaret() does that.
qreal caretPosition(const QRectF& frame, const QRectF& anchor, CaretSide side)
{
    if (side == CaretSide::left || side == CaretSide::right)
        return anchor.center().y() - frame.top();
    return anchor.center().x() - frame.left();
}

QRectF contentArea(const QSizeF& size, CaretSide side)
{
    const qreal w = size.width();
    const qreal h = size.height();
    switch (side) {
    case CaretSide::bottom:
        return { 0, caretStrip, w, h - caretStrip };
    case CaretSide::top:
        return { 0, 0, w, h - caretStrip };
    case CaretSide::left:
        return { caretStrip, 0, w - caretStrip, h };
    case CaretSide::right:
        return { 0, 0, w - caretStrip, h };
    }
    return { 0, 0, w, h };
}

QRectF fromQt(const QRectF& rect, qreal primaryBottom)
{
    // The rectangle's height is subtracted as well because the origin moves to its other edge: y
    // 100 and height 200 with a bottom of 900 give 600, and 600 gives 100 again.
    return { rect.x(), primaryBottom - rect.y() - rect.height(), rect.width(), rect.height() };
}

QRectF toQt(const QRectF& rect, qreal primaryBottom)
{
    // The flip is its own inverse.
    return fromQt(rect, primaryBottom);
}

} // namespace velmo::BubbleGeometry
