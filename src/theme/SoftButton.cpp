#include "theme/SoftButton.h"

#include "theme/Motion.h"
#include "theme/VelmoTheme.h"

#include <QPainter>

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
    const qreal target = down && !VelmoTheme::reduceMotion() ? 0.97 : 1.0;
    Motion::spring(this, "pressScale", target, Motion::snappy());
    update();
}

void SoftButton::nextCheckState() { QAbstractButton::nextCheckState(); }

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
}

void SoftButton::paintFace(QPainter& p, const QRectF& r)
{
    if (drawLabel)
        drawLabel(p, r);
}

} // namespace velmo
