#include "theme/PillButton.h"

#include "theme/Colors.h"
#include "theme/SettingsPalette.h"
#include "theme/SymbolImages.h"
#include "theme/ThemeFonts.h"
#include "theme/ViewAppearance.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace velmo {

PillButton::PillButton(const QString& title, bool prominent, bool destructive, QWidget* parent)
    : SoftButton(0.75, parent)
    , m_prominent(prominent)
    , m_destructive(destructive)
{
    setText(title);
    setAccessibleName(title);
    setFont(ThemeFonts::system(12.5, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor PillButton::titleColor() const
{
    if (m_prominent)
        return Qt::white;
    if (m_destructive)
        return Colors::systemRed();
    return ViewAppearance::resolved(this, SettingsPalette::ink());
}

void PillButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

namespace {
    constexpr qreal kPillSymbolSize = 12;
    constexpr qreal kPillSymbolGap = 6;
} // namespace

QSize PillButton::sizeHint() const
{
    const qreal symbol = m_symbol.isEmpty() ? 0 : kPillSymbolSize + kPillSymbolGap;
    return QSize(int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()) + symbol)) + 28, 30);
}

void PillButton::paintFace(QPainter& p, const QRectF& r)
{
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(
        capsule, m_prominent ? SettingsPalette::accent() : ViewAppearance::resolved(this, SettingsPalette::wash()));
    p.setFont(font());
    p.setPen(titleColor());
    if (m_symbol.isEmpty()) {
        const QString shown
            = QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, std::max<qreal>(0, r.width() - 28));
        p.drawText(r.adjusted(14, 0, -14, 0), Qt::AlignCenter | Qt::TextSingleLine, shown);
        return;
    }
    // The symbol and the title are centred together.
    const qreal room = std::max<qreal>(0, r.width() - 28 - kPillSymbolSize - kPillSymbolGap);
    const QString shown = QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, room);
    const qreal textWidth = QFontMetricsF(font()).horizontalAdvance(shown);
    const qreal left = r.center().x() - (kPillSymbolSize + kPillSymbolGap + textWidth) / 2;
    const qreal ratio = devicePixelRatioF();
    const QImage image = SymbolImages::symbolImage(m_symbol, kPillSymbolSize, titleColor(), ratio);
    if (!image.isNull()) {
        const QSizeF size = QSizeF(image.size()) / ratio;
        p.drawImage(
            QRectF(QPointF(left + (kPillSymbolSize - size.width()) / 2, r.center().y() - size.height() / 2), size),
            image);
    }
    p.drawText(QRectF(left + kPillSymbolSize + kPillSymbolGap, r.top(), textWidth + 1, r.height()),
        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

} // namespace velmo
