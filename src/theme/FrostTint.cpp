/*
 * Paints a rounded, tinted panel whose look is chosen anew at each repaint. paintEvent gathers the
 * look, the transparency setting and the corner settings and passes them to the static paint,
 * which clips to the rounded path and then lays gradient, light, grain and edge over each other.
 * Since paint reads no widget state, other code can draw the same tint on its own painter. The
 * grain picture is the one thing shared between instances, and it is built on first use.
 */
#include "theme/FrostTint.h"

#include "theme/Colors.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {
    QColor rgba(double r, double g, double b, double a)
    {
        return QColor::fromRgbF(float(r), float(g), float(b), float(a));
    }

    // From the bottom edge to the top edge.
    void verticalGradient(QPainter& p, const QRectF& r, const QColor& bottom, const QColor& top)
    {
        QLinearGradient g(r.bottomLeft(), r.topLeft());
        g.setColorAt(0, bottom);
        g.setColorAt(1, top);
        p.fillRect(r, g);
    }

    // The outline runs 1 inside the edge with a radius 1 smaller, so its curves share their
    // centres with the panel's corners. A pen 1 wide then covers 0.5 to 1.5 inside the edge, and
    // the clip set by paint doesn't shave it.
    void hairline(
        QPainter& p, const QRectF& r, qreal radius, FrostTint::Corners corners, const QColor& color, qreal width)
    {
        p.save();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color, width));
        p.drawPath(FrostTint::path(r.adjusted(1, 1, -1, -1), radius - 1, corners));
        p.restore();
    }

    // Light from above the shelf: centred above its top edge, reaching well below it.
    void glow(QPainter& p, const QRectF& r, double alpha)
    {
        const QPointF centre(r.center().x(), r.top() - 0.35 * r.height());
        // For a panel 600 by 100 this is max(330, 160, 1) = 330, with the centre 35 above the top,
        // so the light still reaches the bottom edge. The 1.0 keeps the radius positive for an
        // empty rectangle.
        const qreal radius = std::max({ 0.55 * r.width(), 1.6 * r.height(), 1.0 });
        QRadialGradient g(centre, radius);
        QColor from = Colors::velmoBlue();
        from.setAlphaF(float(alpha));
        // The outer stop keeps the same blue at zero alpha, so only the strength fades and not the
        // hue.
        QColor to = Colors::velmoBlue();
        to.setAlphaF(0);
        g.setColorAt(0, from);
        g.setColorAt(1, to);
        p.fillRect(r, g);
    }

    void grainFill(QPainter& p, const QRectF& r)
    {
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Ties the tile to the panel's corner; otherwise the pattern would start at the painter's
        // origin and shift against the panel.
        p.setBrushOrigin(r.topLeft());
        p.fillRect(r, QBrush(FrostTint::grain()));
        p.restore();
    }

    // White, brightest a third of the way along a line tilted 24 degrees down to the right.
    void sheen(QPainter& p, const QRectF& r)
    {
        const double a = 24.0 * M_PI / 180.0;
        const QPointF dir(std::cos(a), std::sin(a));
        const QPointF c = r.center();
        // Half the rectangle's extent along the tilted line, so two opposite corners fall exactly
        // on stops 0 and 1. For 400 by 100 it is 200 * 0.914 + 50 * 0.407, about 203.
        const qreal half = std::abs(r.width() / 2 * dir.x()) + std::abs(r.height() / 2 * dir.y());
        QLinearGradient g(c - dir * half, c + dir * half);
        g.setColorAt(0, rgba(1, 1, 1, 0));
        g.setColorAt(0.18, rgba(1, 1, 1, 0));
        g.setColorAt(0.34, rgba(1, 1, 1, 0.22));
        g.setColorAt(0.52, rgba(1, 1, 1, 0));
        g.setColorAt(1, rgba(1, 1, 1, 0));
        p.fillRect(r, g);
    }
} // namespace

FrostTint::FrostTint(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The tint is see-through unless solid, so Qt must not lay an opaque background under it.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
}

void FrostTint::setCornerRadius(qreal r)
{
    m_cornerRadius = r;
    update();
}

void FrostTint::setCorners(FrostTint::Corners corners)
{
    m_corners = corners;
    update();
}

// The order decides: night wins over a dark appearance, and the clear setting counts only when
// neither holds.
FrostTint::Look FrostTint::look() const
{
    if (VelmoTheme::night())
        return Look::Night;
    if (ViewAppearance::isDarkAppearance(this))
        return Look::Dark;
    return VelmoTheme::clearLight() ? Look::Clear : Look::Light;
}

const QImage& FrostTint::grain()
{
    // Made once and then reused, so the noise stays still between repaints. It is random, so it
    // differs from run to run.
    static const QImage image = [] {
        QImage img(96, 96, QImage::Format_ARGB32);
        auto* rng = QRandomGenerator::system();
        for (int y = 0; y < 96; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < 96; ++x) {
                // Alpha runs from 0 to 0.045, at most 11 of 255. The format isn't premultiplied,
                // so the QRgb value can be stored as it is.
                const double alpha = (rng->generate() & 0xff) / 255.0 * 0.045;
                line[x] = rgba(0.85, 0.9, 1.0, alpha).rgba();
            }
        }
        img.setDevicePixelRatio(2);
        return img;
    }();
    return image;
}

// Goes clockwise from the top edge. Qt measures arc angles counter-clockwise from three o'clock,
// hence the sweeps of -90. A corner that isn't named has radius 0: its arc is skipped and the two
// lines meet in a sharp corner.
QPainterPath FrostTint::path(const QRectF& r, qreal radius, FrostTint::Corners corners)
{
    // Keeps opposite corners from overlapping: 26 on a panel 400 by 40 becomes 20. It also lifts
    // the -1 that hairline passes for a square panel back to 0.
    radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    auto rad = [&](FrostTint::Corner c) { return corners.testFlag(c) ? radius : 0.0; };
    const qreal tl = rad(TopLeft), tr = rad(TopRight);
    const qreal br = rad(BottomRight), bl = rad(BottomLeft);
    QPainterPath p;
    p.moveTo(r.left() + tl, r.top());
    p.lineTo(r.right() - tr, r.top());
    if (tr > 0)
        p.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    p.lineTo(r.right(), r.bottom() - br);
    if (br > 0)
        p.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    p.lineTo(r.left() + bl, r.bottom());
    if (bl > 0)
        p.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    p.lineTo(r.left(), r.top() + tl);
    if (tl > 0)
        p.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    p.closeSubpath();
    return p;
}

void FrostTint::paint(QPainter& p, const QRectF& r, Look look, bool solid, qreal radius, FrostTint::Corners corners)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps a clip the caller has already set. It has to precede the fills, which
    // cover the full rectangle.
    p.setClipPath(path(r, radius, corners), Qt::IntersectClip);
    switch (look) {
    case Look::Night:
        verticalGradient(p, r, rgba(0.02, 0.032, 0.086, solid ? 1 : 0.7), rgba(0.046, 0.07, 0.16, solid ? 1 : 0.6));
        if (!solid) {
            p.fillRect(r, rgba(0.72, 0.8, 1.0, 0.025));
            grainFill(p, r);
            glow(p, r, 0.13);
        }
        hairline(p, r, radius, corners, rgba(0.75, 0.82, 1.0, 0.07), 1);
        break;
    case Look::Dark:
        verticalGradient(p, r, rgba(0.08, 0.088, 0.11, solid ? 1 : 0.86), rgba(0.1, 0.11, 0.14, solid ? 1 : 0.82));
        hairline(p, r, radius, corners, rgba(1, 1, 1, 0.035), 1);
        break;
    case Look::Clear:
        // Solid clear is a flat fill without sheen or edge. The break leaves only the switch, so
        // the restore below still runs.
        if (solid) {
            p.fillRect(r, rgba(0.95, 0.96, 0.98, 1));
            break;
        }
        verticalGradient(p, r, rgba(0.8, 0.85, 0.96, 0.2), rgba(0.93, 0.95, 1.0, 0.12));
        sheen(p, r);
        hairline(p, r, radius, corners, rgba(1, 1, 1, 0.85), 1.2);
        break;
    case Look::Light:
        verticalGradient(p, r, rgba(0.898, 0.918, 0.965, solid ? 1 : 0.56), rgba(0.962, 0.973, 1.0, solid ? 1 : 0.46));
        if (!solid) {
            glow(p, r, 0.075);
            grainFill(p, r);
        }
        hairline(p, r, radius, corners, rgba(1, 1, 1, 0.85), 1);
        break;
    }
    p.restore();
}

void FrostTint::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), look(), VelmoTheme::reduceTransparency(), m_cornerRadius, m_corners);
}

void FrostTint::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A repaint is enough, because paintEvent asks for the look again and nothing derived from it
    // is stored.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

} // namespace velmo
