#include "moodboard/SwatchButton.h"

#include "theme/Colors.h"
#include "theme/SoftButton.h"
#include "theme/ViewAppearance.h"

#include <QPainter>
#include <QPainterPath>

namespace velmo {

SwatchButton::SwatchButton(const QColor& color, const QString& name, QWidget* parent)
    : QAbstractButton(parent)
    , m_color(color)
{
    setToolTip(name);
    setAccessibleName(name + QStringLiteral(" background"));
    setCursor(Qt::PointingHandCursor);
    // One of the backgrounds: assistive technology reads it as a radio button, checked while chosen.
    setCheckable(true);
    setAutoExclusive(true);
}

void SwatchButton::setSelected(bool on)
{
    m_selected = on;
    // An exclusive button cannot be unchecked while it is the checked one: the exclusivity is set aside for it.
    setAutoExclusive(false);
    setChecked(on);
    setAutoExclusive(true);
    update();
}

void SwatchButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF bounds = QRectF(rect());
    if (m_selected) {
        painter.setPen(QPen(ViewAppearance::resolved(this, Colors::velmoAccentText()), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(bounds.adjusted(1, 1, -1, -1));
    }
    const QRectF dot = bounds.adjusted(4.5, 4.5, -4.5, -4.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(dot);
    painter.setPen(QPen(ViewAppearance::resolved(this, Colors::velmoCardLine()), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(dot.adjusted(0.25, 0.25, -0.25, -0.25));
    if (hasFocus()) {
        QPainterPath outline;
        outline.addEllipse(bounds.adjusted(1.5, 1.5, -1.5, -1.5));
        SoftButton::drawFocusRing(painter, outline, this);
    }
}

} // namespace velmo
