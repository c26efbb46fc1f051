#include "moodboard/SwatchButton.h"

#include "theme/Colors.h"
#include "theme/ViewAppearance.h"

#include <QPainter>

namespace velmo {

SwatchButton::SwatchButton(const QColor& color, const QString& name, QWidget* parent)
    : QAbstractButton(parent)
    , m_color(color)
{
    setToolTip(name);
    setAccessibleName(name + QStringLiteral(" background"));
    setCursor(Qt::PointingHandCursor);
}

void SwatchButton::setSelected(bool on)
{
    m_selected = on;
    setAccessibleDescription(on ? QStringLiteral("selected") : QString());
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
}

} // namespace velmo
