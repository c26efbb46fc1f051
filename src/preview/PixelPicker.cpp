/*
 * Turns the pointer's position into one pixel of an image fitted into the widget, and paints a
 * round magnifier of that pixel's surroundings beside the pointer. Enter, move and press events go
 * through pointAt(), which stores the position and drops any nudge. pixel() combines position,
 * fitted rectangle and nudge, and both pick() and paintEvent() ask it, so the colour sent out is
 * the one the label shows. Changes of pointer, nudge or zoom end in invalidateMagnifier(), which
 * repaints just the old and new squares; a new image or a leaving pointer repaints the whole
 * widget.
 */
#include "preview/PixelPicker.h"

#include "preview/ImagePalette.h"
#include "theme/ThemeFonts.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {
    constexpr qreal kLoupeDiameter = 160;
    constexpr qreal kLoupeDistance = 98; // from the pointer to the loupe's centre, along a diagonal
    constexpr qreal kLabelHeight = 26;
    constexpr qreal kLabelGap = 8;

    // The centre moves by the same amount in x and y, 98 / √2, or about 69.3.
    qreal loupeDiagonal() { return kLoupeDistance / std::sqrt(2.0); }
} // namespace

// Comes to about 213. Downwards the drawing needs 69.3 to the centre, 80 of radius, 8 of gap and
// 26 of label, about 183. Raise the 144 if the loupe, label or shadow grows, or remnants stay
// outside the repainted square.
qreal PixelPicker::magnifierReach() { return loupeDiagonal() + 144; }

PixelPicker::PixelPicker(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, Qt sends move events only while a button is held, and the loupe would not
    // follow a hovering pointer.
    setMouseTracking(true);
}

void PixelPicker::setImage(const QImage& image)
{
    m_image = image;
    update();
}

QRectF PixelPicker::imageRect() const
{
    if (m_image.isNull() || m_image.width() <= 0 || m_image.height() <= 0 || width() <= 0 || height() <= 0)
        return {};
    // The smaller ratio fits both sides: a 400 x 200 image in a 200 x 200 widget gets min(0.5, 1)
    // = 0.5 and the rectangle (0, 50, 200, 100). Small images are enlarged the same way.
    const qreal scale = std::min(qreal(width()) / m_image.width(), qreal(height()) / m_image.height());
    const qreal w = m_image.width() * scale, h = m_image.height() * scale;
    return QRectF(width() / 2.0 - w / 2, height() / 2.0 - h / 2, w, h);
}

std::optional<QPoint> PixelPicker::pixel() const
{
    if (m_image.isNull() || !m_pointer)
        return std::nullopt;
    const QRectF rect = imageRect();
    if (rect.width() <= 0 || rect.height() <= 0)
        return std::nullopt;
    const QPointF p = *m_pointer;
    // Cells are half open: the right and bottom edges lie outside.
    if (p.x() < rect.left() || p.x() >= rect.right() || p.y() < rect.top() || p.y() >= rect.bottom())
        return std::nullopt;
    // With that 400 x 200 image shown at (0, 50, 200, 100), the point (50, 100) gives column 50 /
    // 200 * 400 = 100 and row 50 / 100 * 200 = 100. The edge test above keeps the quotient from
    // being negative, so int() rounds down to the cell. The nudge is added afterwards, in image
    // pixels.
    const int x = int((p.x() - rect.left()) / rect.width() * m_image.width()) + m_nudge.x();
    const int y = int((p.y() - rect.top()) / rect.height() * m_image.height()) + m_nudge.y();
    return QPoint(std::clamp(x, 0, m_image.width() - 1), std::clamp(y, 0, m_image.height() - 1));
}

void PixelPicker::setCursorHidden(bool hidden)
{
    if (hidden == m_cursorHidden)
        return;
    m_cursorHidden = hidden;
    if (hidden)
        setCursor(Qt::BlankCursor);
    else
        unsetCursor();
}

void PixelPicker::pointAt(QPointF point)
{
    m_pointer = point;
    m_nudge = {};
    const QRectF rect = imageRect();
    // The same half-open test as in pixel(), so the cursor disappears only where there is a pixel
    // to magnify.
    setCursorHidden(point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top()
        && point.y() < rect.bottom() && !rect.isEmpty());
    invalidateMagnifier();
}

void PixelPicker::pick()
{
    const std::optional<QPoint> at = pixel();
    // An empty result covers both cases, no pixel under the pointer and no colour from the
    // palette; either ends in missed().
    const std::optional<quint32> colour = at ? ImagePalette::color(m_image, at->x(), at->y()) : std::nullopt;
    if (!colour) {
        Q_EMIT missed();
        return;
    }
    Q_EMIT picked(*colour);
}

void PixelPicker::moveBy(int x, int y)
{
    if (!m_pointer)
        return;
    m_nudge += QPoint(x, y);
    // The nudge never leaves the image: what the clamp would take back is not kept.
    if (const std::optional<QPoint> at = pixel(); at && !m_image.isNull()) {
        // Recomputes the unnudged cell with the formula of pixel() and stores the distance really
        // travelled. At column 398 of 400, a nudge of 5 is clamped to 399 and stored as 1, so the
        // next step left shows at once. Keep both formulas alike.
        const QRectF rect = imageRect();
        const int baseX = int((m_pointer->x() - rect.left()) / rect.width() * m_image.width());
        const int baseY = int((m_pointer->y() - rect.top()) / rect.height() * m_image.height());
        m_nudge = QPoint(at->x() - baseX, at->y() - baseY);
    }
    invalidateMagnifier();
}

void PixelPicker::reset()
{
    m_pointer.reset();
    m_nudge = {};
    setCursorHidden(false);
    invalidateMagnifier();
}

void PixelPicker::invalidateMagnifier()
{
    // The old square has to be marked before m_drawnArea is overwritten, or the previous loupe
    // would stay on screen. toAlignedRect() rounds outwards, so fractional edges are covered.
    if (m_drawnArea)
        update(m_drawnArea->toAlignedRect());
    if (!m_pointer) {
        m_drawnArea.reset();
        return;
    }
    const qreal reach = magnifierReach();
    const QRectF area(m_pointer->x() - reach, m_pointer->y() - reach, reach * 2, reach * 2);
    update(area.toAlignedRect());
    m_drawnArea = area;
}

void PixelPicker::enterEvent(QEnterEvent* event) { pointAt(event->position()); }

void PixelPicker::mouseMoveEvent(QMouseEvent* event) { pointAt(event->position()); }

void PixelPicker::leaveEvent(QEvent*)
{
    // The nudge may stay: it has no effect without a pointer, and the next pointAt() clears it.
    m_pointer.reset();
    setCursorHidden(false);
    update();
}

void PixelPicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Pointing first makes a click take the pixel under the click itself, even after the loupe was
    // nudged elsewhere.
    pointAt(event->position());
    pick();
}

void PixelPicker::wheelEvent(QWheelEvent* event)
{
    const bool precise = !event->pixelDelta().isNull();
    // A wheel notch of 120 counts as one step; on devices that report pixels, 10 of them do.
    // Smaller deltas add up in m_scrollCarry: 0.4, 0.4 and 0.4 make 1.2 and move one step.
    const qreal delta = precise ? event->pixelDelta().y() * 0.1 : event->angleDelta().y() / 120.0;
    m_scrollCarry += delta;
    if (std::abs(m_scrollCarry) < 1)
        return;
    // A positive carry shows fewer, larger pixels; one event moves at most one step.
    m_spanIndex = std::clamp(m_spanIndex + (m_scrollCarry > 0 ? -1 : 1), 0, int(spans.size()) - 1);
    m_scrollCarry = 0;
    invalidateMagnifier();
}

void PixelPicker::paintEvent(QPaintEvent*)
{
    const std::optional<QPoint> at = pixel();
    if (m_image.isNull() || !m_pointer || !at)
        return;
    QPainter painter(this);
    if (!painter.isActive())
        return;
    painter.setRenderHint(QPainter::Antialiasing);

    const QPointF p = *m_pointer;
    const int span = spans[std::size_t(m_spanIndex)];
    const int half = span / 2;
    // Widget units per image pixel: 160 / 11 is about 14.5 at the starting zoom, 160 / 31 about
    // 5.2 at the widest span.
    const qreal scale = kLoupeDiameter / span;
    const int px = at->x(), py = at->y();

    // Placement: right of and below the pointer where there is room, the label included.
    const qreal diagonal = loupeDiagonal(), radius = kLoupeDiameter / 2;
    // In a widget 600 wide the loupe flips to the left once the pointer passes about 447, since
    // 447 + 69.3 + 80 exceeds 596. The two axes flip independently, which gives the four places.
    const bool right = p.x() + diagonal + radius <= width() - 4;
    const bool below = p.y() + diagonal + radius + 38 <= height() - 4;
    const QPointF centre(p.x() + (right ? diagonal : -diagonal), p.y() + (below ? diagonal : -diagonal));
    const QRectF loupe(centre.x() - radius, centre.y() - radius, kLoupeDiameter, kLoupeDiameter);

    // Shadow: blurred rings of black under the loupe, offset 4 points downwards.
    painter.setPen(Qt::NoPen);
    // Drawn from the largest ring inwards. Each adds about 6% black over the ones before, so the
    // shade deepens towards the loupe.
    for (int i = 7; i >= 1; --i) {
        QColor shade(0, 0, 0);
        shade.setAlphaF(0.45 / 7);
        painter.setBrush(shade);
        painter.drawEllipse(loupe.translated(0, 4).adjusted(-i * 2, -i * 2, i * 2, i * 2));
    }
    painter.setBrush(Qt::black);
    painter.drawEllipse(loupe);

    painter.save();
    QPainterPath circle;
    circle.addEllipse(loupe);
    painter.setClipPath(circle);
    painter.fillRect(loupe, QColor::fromRgbF(0.12, 0.12, 0.12));

    // The magnified window of image pixels, sharp squares without interpolation.
    const QRect window = QRect(px - half, py - half, span, span).intersected(m_image.rect());
    if (!window.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Near an edge the window is cut, and the target shifts to match. With px = 2 and half = 5
        // the window starts at column 0 instead of -3, so it is drawn 3 cells in, the chosen pixel
        // stays central and the dark fill shows beyond the image.
        const QRectF target(loupe.left() + (window.left() - (px - half)) * scale,
            loupe.top() + (window.top() - (py - half)) * scale, window.width() * scale, window.height() * scale);
        painter.drawImage(target, m_image, window);
    }
    // Spans up to 21 pass (160 / 21 is about 7.6); at 31 the cells are too small and go without
    // lines.
    if (scale >= 7) {
        QPainterPath grid;
        for (int i = 1; i < span; ++i) {
            grid.moveTo(loupe.left() + i * scale, loupe.top());
            grid.lineTo(loupe.left() + i * scale, loupe.bottom());
            grid.moveTo(loupe.left(), loupe.top() + i * scale);
            grid.lineTo(loupe.right(), loupe.top() + i * scale);
        }
        QColor line = QColor::fromRgbF(0.5, 0.5, 0.5);
        line.setAlphaF(0.18);
        painter.strokePath(grid, QPen(line, 0.5));
    }
    const QRectF cell(loupe.left() + half * scale, loupe.top() + half * scale, scale, scale);
    painter.setBrush(Qt::NoBrush);
    // A dark frame around a white one keeps the middle cell visible on light and dark pixels
    // alike.
    painter.setPen(QPen(QColor(0, 0, 0, 204), 1.5));
    painter.drawRect(cell.adjusted(-1.5, -1.5, 1.5, 1.5));
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawRect(cell.adjusted(-0.25, -0.25, 0.25, 0.25));
    painter.restore();

    // Ring.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 235), 3));
    painter.drawEllipse(loupe.adjusted(1.5, 1.5, -1.5, -1.5));
    painter.setPen(QPen(QColor(0, 0, 0, 89), 0.5));
    painter.drawEllipse(loupe);

    // Label on the loupe's far side from the pointer.
    const std::optional<quint32> colour = ImagePalette::color(m_image, px, py);
    if (!colour)
        return;
    const QString text = ImagePalette::hex(*colour);
    const QFont font = ThemeFonts::monospaced(12, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(text);
    const qreal pillTop = below ? loupe.bottom() + kLabelGap : loupe.top() - kLabelGap - kLabelHeight;
    const QRectF pill(centre.x() - (textWidth + 40) / 2, pillTop, textWidth + 40, kLabelHeight);
    painter.setPen(Qt::NoPen);
    QColor pillFill = QColor::fromRgbF(0.08, 0.08, 0.08);
    pillFill.setAlphaF(0.88);
    painter.setBrush(pillFill);
    painter.drawRoundedRect(pill, 13, 13);
    const QRectF dot(pill.left() + 8, pill.center().y() - 6, 12, 12);
    painter.setBrush(QColor::fromRgb(QRgb(*colour)));
    painter.setPen(QPen(QColor(255, 255, 255, 153), 1));
    painter.drawEllipse(dot);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(dot.right() + 7, pill.top(), pill.right() - dot.right() - 7, pill.height()),
        Qt::AlignLeft | Qt::AlignVCenter, text);

    // Crosshair at the pointer itself, where the hidden cursor would be.
    QPainterPath cross;
    cross.moveTo(p.x() - 9, p.y());
    cross.lineTo(p.x() + 9, p.y());
    cross.moveTo(p.x(), p.y() - 9);
    cross.lineTo(p.x(), p.y() + 9);
    painter.setBrush(Qt::NoBrush);
    // The wide dark stroke goes first and leaves a rim around the white one.
    painter.strokePath(cross, QPen(QColor(0, 0, 0, 140), 4.5, Qt::SolidLine, Qt::RoundCap));
    painter.strokePath(cross, QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
}

} // namespace velmo
