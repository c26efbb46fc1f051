/*
 * Measures and paints a keycap. size and draw share one font, so a rectangle made by size fits the
 * text that draw centres in it; neither keeps state between calls.
 */
#include "theme/Keycap.h"

#include "theme/Colors.h"
#include "theme/ThemeFonts.h"
#include "theme/ViewAppearance.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace velmo::Keycap {

const QFont& font()
{
    static const QFont f = ThemeFonts::system(10.5, QFont::Medium);
    return f;
}

QSizeF size(const QString& text)
{
    const qreal w = text.isEmpty() ? 0 : std::ceil(QFontMetricsF(font()).horizontalAdvance(text));
    // Text 12.3 wide gives 13 + 10 = 23. Text up to 8 wide, or none, gives an 18 by 18 square.
    return QSizeF(std::max<qreal>(w + 10, 18), 18);
}

void draw(QPainter& p, const QString& text, const QRectF& rect, bool emphasized, const QWidget* view)
{
    using namespace Colors;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-unit inset keeps the outer half of the hairline inside `rect`.
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.fillPath(path, emphasized ? velmoBlue() : ViewAppearance::resolved(view, velmoWash()));
    if (!emphasized)
        p.strokePath(path, QPen(ViewAppearance::resolved(view, velmoLine()), 0.5));
    if (!text.isEmpty()) {
        const QFontMetricsF m(font());
        const qreal w = m.horizontalAdvance(text);
        const qreal h = m.height();
        p.setFont(font());
        p.setPen(emphasized ? QColor(Qt::white) : ViewAppearance::resolved(view, velmoSecondary()));
        // Centred by hand from the measured size. The extra 1 in width leaves room for rounding,
        // so the last letter isn't cut.
        p.drawText(
            QRectF(rect.center().x() - w / 2, rect.center().y() - h / 2, w + 1, h), Qt::AlignLeft | Qt::AlignTop, text);
    }
    p.restore();
}

} // namespace velmo::Keycap
