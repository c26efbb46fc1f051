/*
 * Builds, colours and paints the bubble's outline, and cuts the window to it when there is no
 * compositor. Setters for side and caret only store values; update() compares them and the size
 * with the keys of the last path and mask and rebuilds what differs. A caret glide then runs
 * through setDrawnCaret(), which redraws the path at each step, while the mask already has the
 * final shape. Resizing calls update() by itself, but a new side or caret position needs the
 * caller to do so.
 */
#include "preview/BubbleShape.h"

#include "theme/Colors.h"
#include "theme/Motion.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>

namespace velmo {

namespace {
    // A quarter circle from `from` to `to` about the corner `corner`, as a cubic.
    void bubbleShapeCorner(QPainterPath& path, QPointF corner, QPointF to)
    {
        constexpr qreal k = 0.5523; // the cubic's handle length for a quarter circle
        // The path must already stand at the arc's start. With a radius of 18 each handle reaches
        // about 9.9 towards the corner.
        const QPointF from = path.currentPosition();
        path.cubicTo(from + k * (corner - from), to + k * (corner - to), to);
    }
} // namespace

BubbleShape::BubbleShape(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

qreal BubbleShape::clampedCaret(qreal caretX, qreal length)
{
    // On an edge of 400 the caret stays within 44 to 356, which keeps its 24-wide flanks off the
    // rounded corners. The upper limit wins on short edges: a length of 60 gives 16.
    return std::min(std::max(caretX, caretMargin), length - caretMargin);
}

QPainterPath BubbleShape::path(const QSizeF& size, qreal caretX)
{
    const qreal l = size.width();
    const qreal d = size.height();
    const qreal c = clampedCaret(caretX, l);
    const qreal s = BubbleGeometry::caretStrip;
    const qreal r = radius;
    QPainterPath p;
    p.moveTo(r, s);
    p.lineTo(c - 24, s);
    // The first handle lies level with the edge, so the flank leaves it without a kink.
    p.cubicTo(QPointF(c - 13, s), QPointF(c - 8, 5.6), QPointF(c - 4.2, 2.6));
    // The curve does not reach its control point at -0.6: its peak is at y = 1, inside the view.
    p.quadTo(QPointF(c, -0.6), QPointF(c + 4.2, 2.6));
    p.cubicTo(QPointF(c + 8, 5.6), QPointF(c + 13, s), QPointF(c + 24, s));
    p.lineTo(l - r, s);
    bubbleShapeCorner(p, QPointF(l, s), QPointF(l, s + r));
    p.lineTo(l, d - r);
    bubbleShapeCorner(p, QPointF(l, d), QPointF(l - r, d));
    p.lineTo(r, d);
    bubbleShapeCorner(p, QPointF(0, d), QPointF(0, d - r));
    p.lineTo(0, s + r);
    bubbleShapeCorner(p, QPointF(0, s), QPointF(r, s));
    p.closeSubpath();
    return p;
}

QPainterPath BubbleShape::outline(const QSizeF& bounds, CaretSide side, qreal caretX)
{
    const qreal w = bounds.width();
    const qreal h = bounds.height();
    // First in the bubble's own coordinates (origin bottom left, y up), then flipped into the view's.
    QTransform mapping;
    QPainterPath built;
    switch (side) {
    case CaretSide::bottom:
        // The path has its caret at y = 0, which is already the lower edge in bubble coordinates,
        // so no mapping is needed.
        built = path(bounds, caretX);
        break;
    case CaretSide::top:
        built = path(bounds, caretX);
        mapping = QTransform(1, 0, 0, -1, 0, h); // y becomes h − y
        break;
    case CaretSide::left:
        // Length and depth swap for a side caret: the path is built along the view's height and
        // then turned, so caretX counts from the bottom upwards.
        built = path(QSizeF(h, w), caretX);
        mapping = QTransform(0, 1, 1, 0, 0, 0); // (x, y) becomes (y, x)
        break;
    case CaretSide::right:
        built = path(QSizeF(h, w), caretX);
        mapping = QTransform(0, 1, -1, 0, w, 0); // (x, y) becomes (w − y, x)
        break;
    }
    const QPainterPath mapped = mapping.map(built);
    return QTransform(1, 0, 0, -1, 0, h).map(mapped);
}

QPointF BubbleShape::tip() const
{
    const qreal w = width();
    const qreal h = height();
    switch (m_side) {
    case CaretSide::bottom:
        return { m_caretX, h };
    case CaretSide::top:
        return { m_caretX, 0 };
    case CaretSide::left:
        // Flipped as in outline(): in a view 300 high, a caret position of 100 lies at y = 200.
        return { 0, h - m_caretX };
    case CaretSide::right:
        return { w, h - m_caretX };
    }
    return {};
}

bool BubbleShape::masksWindow() const { return !VelmoTheme::compositing(); }

void BubbleShape::updateColors()
{
    const bool dark = ViewAppearance::isDarkAppearance(this);
    const bool night = VelmoTheme::night();
    // Without a blur behind the window a tint leaves text unreadable over a busy desktop: the opaque colours
    // serve unless the compositor blurs.
    const bool reduced
        = VelmoTheme::reduceTransparency() || !VelmoTheme::compositing() || !property("velmoBlurred").toBool();
    if (!reduced && night) {
        m_fill = QColor::fromRgbF(0.05f, 0.075f, 0.16f, 0.78f);
        m_stroke = QColor::fromRgbF(0.62f, 0.71f, 1.0f, 0.24f);
    } else if (!reduced && !dark) {
        m_fill = QColor::fromRgbF(0.975f, 0.982f, 1.0f, 0.86f);
        m_stroke = QColor::fromRgbF(0.06f, 0.1f, 0.28f, 0.12f);
    } else {
        m_fill = ViewAppearance::resolved(this, Colors::velmoCard());
        m_stroke = ViewAppearance::resolved(this, Colors::velmoCardLine());
    }
    // Qualified because update(bool) hides QWidget's own update(), which only schedules a repaint.
    QWidget::update();
}

void BubbleShape::update(bool animated)
{
    updateColors();
    const Outline key { QSizeF(size()), m_side, m_caretX };
    const bool masking = masksWindow();
    if (!masking && m_maskedOutline) {
        // A compositor came: the window is painted translucent rather than cut.
        m_maskedOutline.reset();
        if (QWidget* w = window(); w && w != this)
            w->clearMask();
        else
            clearMask();
    }
    // Colours were refreshed above, so an unchanged outline can stop here. The mask has its own
    // key because it can be out of date while the path is current, as when compositing has just
    // ended.
    if (!animated && m_builtOutline == key && (!masking || m_maskedOutline == key))
        return;
    if (m_builtOutline != key) {
        m_builtOutline = key;
        ++m_pathBuilds;
        if (animated && !VelmoTheme::reduceMotion()) {
            Motion::spring(this, "drawnCaret", m_caretX, Motion::Spring { 300, 34 });
        } else {
            Motion::animate(this, "drawnCaret", m_caretX, 0); // also ends a running glide
        }
        // During a glide this uses the new size and side with the caret where it is now; the steps
        // that follow move it on.
        m_path = outline(QSizeF(size()), m_side, m_drawnCaret);
    }
    if (masking && m_maskedOutline != key) {
        // The window's shape takes the final outline at once, also while the caret glides.
        m_maskedOutline = key;
        ++m_maskBuilds;
        const QPainterPath final = outline(QSizeF(size()), m_side, m_caretX);
        // A mask is in the window's coordinates, so the outline is shifted by this view's place in
        // it.
        if (QWidget* w = window(); w && w != this)
            w->setMask(QRegion(final.toFillPolygon().toPolygon()).translated(mapTo(w, QPoint(0, 0))));
        else
            setMask(QRegion(final.toFillPolygon().toPolygon()));
    }
    QWidget::update();
}

void BubbleShape::setDrawnCaret(qreal x)
{
    // The keys stay untouched: they describe the glide's goal, not its steps, and these paths are
    // not counted in pathBuilds().
    m_drawnCaret = x;
    m_path = outline(QSizeF(size()), m_side, x);
    QWidget::update();
}

void BubbleShape::setGrowScale(qreal scale)
{
    m_growScale = scale;
    QWidget::update();
}

void BubbleShape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Source mode overwrites old pixels with transparency; painting transparent over them in the
    // normal mode would leave them standing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_growScale != 1) {
        const QPointF pivot = tip();
        // Moving the tip to the origin and back keeps it fixed while scaling: at 0.5 with the tip
        // at (100, 300), the point (100, 200) lands at (100, 250).
        p.translate(pivot);
        p.scale(m_growScale, m_growScale);
        p.translate(-pivot);
    }
    p.fillPath(m_path, m_fill);
    p.strokePath(m_path, QPen(m_stroke, 0.5));
}

void BubbleShape::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The size is part of the key, so a resize rebuilds the path, without a glide.
    update(false);
}

void BubbleShape::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A palette or style change affects colours only, so the outline and mask are left alone.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateColors();
}

} // namespace velmo
