/*
 * Paints a press-sensitive button whose face comes from a callback or a subclass. Qt's pressed and
 * released signals start a spring on the pressScale property, and each step of it reaches
 * setPressScale, which repaints. Painting reads the dimming straight from the button's down state,
 * applies the scale, draws the face and lays the focus ring over it.
 */
#include "theme/SoftButton.h"

#include "theme/Colors.h"
#include "theme/Motion.h"
#include "theme/SettingsPalette.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>

namespace velmo {

SoftButton::SoftButton(QWidget* parent)
    : SoftButton(0.7, parent)
{
}

SoftButton::SoftButton(qreal dimmed, QWidget* parent)
    : QAbstractButton(parent)
    , m_dimmed(dimmed)
{
    connect(this, &QAbstractButton::pressed, this, [this] { pressChanged(true); });
    connect(this, &QAbstractButton::released, this, [this] { pressChanged(false); });
}

void SoftButton::setPressScale(qreal s)
{
    m_scale = s;
    update();
}

void SoftButton::pressChanged(bool down)
{
    // Under Reduce Motion the target stays 1.0 even on a press, so the update below is what shows
    // the dimming.
    const qreal target = down && !VelmoTheme::reduceMotion() ? 0.97 : 1.0;
    Motion::spring(this, "pressScale", target, Motion::snappy());
    update();
}

void SoftButton::nextCheckState() { QAbstractButton::nextCheckState(); }

void SoftButton::setChoiceChecked(bool checked)
{
    // Qt refuses to uncheck the checked button of an exclusive set, so exclusivity is lifted for
    // the call. Meanwhile checking this button does not uncheck its siblings: the caller must set
    // each one.
    const bool exclusive = autoExclusive();
    setAutoExclusive(false);
    setChecked(checked);
    setAutoExclusive(exclusive);
}

void SoftButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setOpacity(pressedOpacity() * (isEnabled() ? 1.0 : 0.5));
    const QRectF r = rect();
    if (m_scale != 1.0) {
        p.translate(r.center());
        p.scale(m_scale, m_scale);
        p.translate(-r.center());
    }
    paintFace(p, r);
    if (showsFocusRing()) {
        // The ring ignores the dimming but still shrinks with the face, as the transform stays in
        // force.
        p.setOpacity(1);
        drawFocusRing(p, focusOutline(r), this);
    }
}

bool SoftButton::showsFocusRing() const
{
    return hasFocus() && window() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

QPainterPath SoftButton::focusOutline(const QRectF& r) const
{
    QPainterPath path;
    // The inset of 1.5 keeps the pen's outer half, 1.25, inside the widget.
    const QRectF inner = r.adjusted(1.5, 1.5, -1.5, -1.5);
    const qreal radius = std::min<qreal>(8, inner.height() / 2);
    path.addRoundedRect(inner, radius, radius);
    return path;
}

void SoftButton::drawFocusRing(QPainter& p, const QPainterPath& outline, const QWidget* view)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    QColor accent = Colors::velmoBlue();
    accent.setAlphaF(0.85);
    p.setPen(QPen(accent, 2.5));
    p.drawPath(outline);
    // A hairline of the window's colour inside the ring parts it from a face of the same colour.
    const QColor window = ViewAppearance::resolved(view, SettingsPalette::card());
    p.setPen(QPen(window, 1));
    const QRectF box = outline.boundingRect();
    // The line shrinks by 4.5 in all, 2.25 a side: a width of 45 scales by 0.9 to 40.5. Tiny boxes
    // keep their size, since the factor would near zero or turn negative.
    const qreal sx = box.width() > 5 ? (box.width() - 4.5) / box.width() : 1;
    const qreal sy = box.height() > 5 ? (box.height() - 4.5) / box.height() : 1;
    QTransform shrink;
    shrink.translate(box.center().x(), box.center().y());
    shrink.scale(sx, sy);
    shrink.translate(-box.center().x(), -box.center().y());
    p.drawPath(shrink.map(outline));
    p.restore();
}

void SoftButton::paintFace(QPainter& p, const QRectF& r)
{
    if (drawLabel)
        drawLabel(p, r);
}

} // namespace velmo
