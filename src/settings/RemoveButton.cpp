#include "settings/RemoveButton.h"

#include "theme/SettingsPalette.h"
#include "theme/SymbolImages.h"
#include "theme/ViewAppearance.h"

#include <QPainter>

namespace velmo {

RemoveButton::RemoveButton(const QString& accessibleName, const QString& help, QWidget* parent)
    : SoftButton(parent)
{
    setAccessibleName(accessibleName);
    setToolTip(help);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RemoveButton::paintFace(QPainter& painter, const QRectF& rect)
{
    const QColor colour = ViewAppearance::resolved(this, SettingsPalette::tertiary());
    const qreal ratio = devicePixelRatioF();
    const QImage symbol = SymbolImages::symbolImage(QStringLiteral("minus.circle.fill"), 16, colour, ratio);
    if (symbol.isNull())
        return;
    const QSizeF size = QSizeF(symbol.size()) / ratio;
    painter.drawImage(QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size), symbol);
}

} // namespace velmo
