/*
 * Draws a round minus button whose press behaviour comes from its base class: the constructor sets
 * what is fixed, and paintFace() paints the face centred in the rectangle it is given.
 */
#include "settings/RemoveButton.h"

#include "theme/SettingsPalette.h"
#include "theme/ViewAppearance.h"

#include <QPainter>
#include <QPainterPath>

namespace velmo {

RemoveButton::RemoveButton(const QString& accessibleName, const QString& help, QWidget* parent)
    : SoftButton(parent)
{
    setAccessibleName(accessibleName);
    setToolTip(help);
    setCursor(Qt::PointingHandCursor);
    // Fixed both ways, so a layout keeps the button at its size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RemoveButton::paintFace(QPainter& painter, const QRectF& rect)
{
    // A filled 16 pt disc in the tertiary colour with the minus cut out of it.
    const QRectF disc(rect.center() - QPointF(8, 8), QSizeF(16, 16));
    QPainterPath shape;
    shape.addEllipse(disc);
    QPainterPath bar;
    // Offsets of half of 9 by 1.8 centre the bar, and the radius of 0.9 rounds its ends fully.
    bar.addRoundedRect(QRectF(disc.center() - QPointF(4.5, 0.9), QSizeF(9, 1.8)), 0.9, 0.9);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape.subtracted(bar), ViewAppearance::resolved(this, SettingsPalette::tertiary()));
}

} // namespace velmo
