/*
 * Fills a card's outline with one of three backgrounds. Both glass variants lay a base fill over
 * the path, then clip to it and stack translucent gradients and highlights on top; with reduced
 * transparency they stop after one plain fill. The flat variant is a single fill of the colour it
 * is given.
 */
#include "cards/CardSurfaces.h"

#include "theme/Colors.h"

#include <QLinearGradient>
#include <QPainter>

namespace velmo::CardSurfaces {

namespace {
    QColor rgba(double r, double g, double b, double a)
    {
        return QColor::fromRgbF(float(r), float(g), float(b), float(a));
    }

    void verticalGradient(QPainter& p, const QRectF& rect, const QGradientStops& stops)
    {
        QLinearGradient g(rect.topLeft(), rect.bottomLeft());
        g.setStops(stops);
        p.fillRect(rect, g);
    }

    void stroke(QPainter& p, const QPainterPath& path, const QColor& color, qreal width)
    {
        // Without this, drawPath() would also fill the path with the current brush, such as the
        // glint's white one.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color, width));
        p.drawPath(path);
    }

    QPainterPath rounded(const QRectF& rect, qreal radius)
    {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        return path;
    }
}

void drawGlass(QPainter& p, const QPainterPath& path, const QRectF& rect, bool reduceTransparency)
{
    if (reduceTransparency) {
        p.fillPath(path, Colors::velmoCard().resolve(true, true));
        return;
    }
    p.fillPath(path, Colors::velmoGlass());
    p.save();
    // The gradients fill plain rectangles, so this clip keeps them inside the rounded corners;
    // intersecting respects a clip the caller has already set.
    p.setClipPath(path, Qt::IntersectClip);
    const QColor sheen = rgba(0.78, 0.85, 1.0, 0.085);
    QColor sheenEnd = sheen;
    sheenEnd.setAlphaF(0);
    verticalGradient(
        p, QRectF(rect.x(), rect.y(), rect.width(), rect.height() * 0.42), { { 0, sheen }, { 1, sheenEnd } });
    verticalGradient(p, QRectF(rect.x(), rect.bottom() - 58, rect.width(), 58),
        { { 0, rgba(0.02, 0.03, 0.09, 0) }, { 1, rgba(0.02, 0.03, 0.09, 0.22) } });
    // Centred 0.75 below the top, the 1-wide line covers 0.25 to 1.25, just inside the edge.
    p.setPen(QPen(rgba(0.85, 0.9, 1.0, 0.16), 1));
    p.drawLine(QPointF(rect.left() + 14, rect.top() + 0.75), QPointF(rect.right() - 14, rect.top() + 0.75));
    p.restore();
}

void drawLightGlass(QPainter& p, const QPainterPath& path, const QRectF& rect, bool reduceTransparency)
{
    if (reduceTransparency) {
        p.fillPath(path, Qt::white);
        return;
    }
    p.fillPath(path, Colors::velmoGlassLight());
    p.save();
    p.setClipPath(path, Qt::IntersectClip);
    verticalGradient(p, QRectF(rect.x(), rect.y(), rect.width(), rect.height() * 0.6),
        { { 0, rgba(1, 1, 1, 0.62) }, { 0.35, rgba(1, 1, 1, 0.18) }, { 1, rgba(1, 1, 1, 0) } });
    // On a 272 × 292 card the band leaves the top edge between x 114.24 and 190.4 and meets the
    // left edge between y 105.12 and 181.04.
    QPolygonF glint;
    glint << QPointF(rect.x() + 0.42 * rect.width(), rect.y()) << QPointF(rect.x() + 0.7 * rect.width(), rect.y())
          << QPointF(rect.x(), rect.y() + 0.62 * rect.height()) << QPointF(rect.x(), rect.y() + 0.36 * rect.height());
    p.setPen(Qt::NoPen);
    p.setBrush(rgba(1, 1, 1, 0.16));
    p.drawPolygon(glint);
    verticalGradient(p, QRectF(rect.x(), rect.bottom() - 62, rect.width(), 62),
        { { 0, rgba(0.36, 0.42, 0.7, 0) }, { 1, rgba(0.36, 0.42, 0.7, 0.07) } });
    stroke(p, rounded(rect.adjusted(1, 1, -1, -1), 13), rgba(1, 1, 1, 0.9), 1.2);
    p.restore();
    // Drawn after the restore because half of this stroke lies outside the path, where the clip
    // would cut it off.
    stroke(p, path, rgba(0.3, 0.36, 0.62, 0.16), 0.75);
}

void drawFlat(QPainter& p, const QPainterPath& path, const QColor& card) { p.fillPath(path, card); }

} // namespace velmo::CardSurfaces
