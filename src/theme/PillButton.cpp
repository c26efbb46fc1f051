/*
 * Sizes and paints a capsule button with a title and an optional icon before it. sizeHint()
 * reserves the same insets and icon gap that paintFace() later subtracts, so a title shown at its
 * hinted size is not shortened; the two must be changed together. Colours are looked up at each
 * paint.
 */
#include "theme/PillButton.h"

#include "theme/Colors.h"
#include "theme/SettingsPalette.h"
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

// Prominent wins over destructive: a button that is both has a white title on the accent fill.
QColor PillButton::titleColor() const
{
    if (m_prominent)
        return Qt::white;
    if (m_destructive)
        return Colors::systemRed();
    return ViewAppearance::resolved(this, SettingsPalette::ink());
}

// The 28 is 14 of inset on each side. A title 60.3 wide gives 61 + 28 = 89; with an icon 16 wide
// it is 81.3, rounded up to 82, plus 28 = 110.
QSize PillButton::sizeHint() const
{
    // An icon stands before the title, 5 apart.
    const qreal icon = this->icon().isNull() ? 0 : iconSize().width() + 5;
    return QSize(int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()) + icon)) + 28, 30);
}

QPainterPath PillButton::focusOutline(const QRectF& r) const
{
    // Pulled in by 1.25 on each side, with the radius taken from the reduced height, so the ends
    // stay half circles: a height of 30 gives 27.5 and a radius of 13.75.
    const QRectF ring = r.adjusted(1.25, 1.25, -1.25, -1.25);
    QPainterPath path;
    path.addRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    return path;
}

void PillButton::paintFace(QPainter& p, const QRectF& r)
{
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(
        capsule, m_prominent ? SettingsPalette::accent() : ViewAppearance::resolved(this, SettingsPalette::wash()));
    p.setFont(font());
    p.setPen(titleColor());
    const QFontMetricsF metrics(font());
    const qreal iconWidth = icon().isNull() ? 0 : iconSize().width() + 5;
    // The floor of 0 covers a face narrower than its insets and icon, where the width left would
    // be negative.
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, std::max<qreal>(0, r.width() - 28 - iconWidth));
    if (iconWidth > 0) {
        // Icon and title are centred together.
        const qreal left = r.center().x() - (iconWidth + metrics.horizontalAdvance(shown)) / 2;
        // In a face 110 wide, a 16 wide icon and a 60.3 wide title take 81.3 together, so the icon
        // starts about 14.35 from the left edge and the title 21 after it.
        const QSize size = iconSize();
        p.drawPixmap(QRectF(left, r.center().y() - size.height() / 2.0, size.width(), size.height()).toRect(),
            icon().pixmap(size, devicePixelRatioF()));
        p.drawText(QRectF(left + iconWidth, r.top(), r.right() - left - iconWidth, r.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        return;
    }
    p.drawText(r.adjusted(14, 0, -14, 0), Qt::AlignCenter | Qt::TextSingleLine, shown);
}

} // namespace velmo
