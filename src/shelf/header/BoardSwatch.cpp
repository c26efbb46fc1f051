/*
 * Paints a colour dot and its ring from two animated properties. setChosen() updates the checked
 * state and what a screen reader hears, then starts the animations, whose steps come back through
 * the property setters and repaint the swatch.
 */
#include "shelf/header/BoardSwatch.h"

#include "theme/ChoiceAccessible.h"
#include "theme/Motion.h"
#include "theme/SoftButton.h"

#include <QPainter>
#include <QPainterPath>

namespace velmo {

namespace {
    const Motion::Spring kDotSpring { 420, 24 };
    constexpr double kRingFade = 0.16;
} // namespace

BoardSwatch::BoardSwatch(const QColor& color, QWidget* parent)
    : QAbstractButton(parent)
    , m_color(color)
{
    setCheckable(true);
    // The colours are one choice: a screen reader hears radio buttons, the chosen one checked.
    ChoiceAccessible::markAsChoice(this);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void BoardSwatch::setChosen(bool chosen, bool animated)
{
    setChecked(chosen);
    ChoiceAccessible::setChosen(this, chosen);
    const qreal ring = chosen ? 1.0 : 0.0;
    const qreal dot = chosen ? chosenDotScale : 1.0;
    if (!animated) {
        Motion::animate(this, "ringOpacity", ring, 0);
        Motion::animate(this, "dotScale", dot, 0);
        return;
    }
    Motion::animate(this, "ringOpacity", ring, kRingFade);
    Motion::spring(this, "dotScale", dot, kDotSpring);
}

void BoardSwatch::setKeyed(bool keyed)
{
    // Setting every swatch in turn repaints only those that change.
    if (m_keyed == keyed)
        return;
    m_keyed = keyed;
    update();
}

void BoardSwatch::setRingOpacity(qreal value)
{
    m_ringOpacity = value;
    update();
}

void BoardSwatch::setDotScale(qreal value)
{
    m_dotScale = value;
    update();
}

void BoardSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const qreal unit = bounds.width() / 22.0; // drawn in a 22-point square
    if (m_ringOpacity > 0) {
        p.setOpacity(std::clamp(m_ringOpacity, 0.0, 1.0));
        p.setPen(QPen(m_color, 2 * unit));
        p.setBrush(Qt::NoBrush);
        // Inset by one unit, half the pen's width, so the ring's outer edge meets the bounds and
        // is not cut off.
        p.drawEllipse(bounds.adjusted(unit, unit, -unit, -unit));
        p.setOpacity(1);
    }
    // At full size the dot is 22 - 8 = 14 units wide, which leaves 2 units between it and the
    // ring's inner edge. Chosen, it shrinks to 14 * 0.82 = 11.48 about the same centre.
    const QRectF dot = bounds.adjusted(4 * unit, 4 * unit, -4 * unit, -4 * unit);
    const qreal side = dot.width() * m_dotScale;
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawEllipse(QRectF(dot.center() - QPointF(side / 2, side / 2), QSizeF(side, side)));
    if (m_keyed) {
        QPainterPath ring;
        // This inset is in plain widget coordinates and does not grow with the swatch as the
        // unit-based ones do.
        ring.addEllipse(bounds.adjusted(1.25, 1.25, -1.25, -1.25));
        SoftButton::drawFocusRing(p, ring, this);
    }
}

} // namespace velmo
