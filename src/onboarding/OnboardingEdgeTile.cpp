/*
 * Paints a miniature screen with a bar along one edge and a caption below, and keeps a selected
 * flag that picks the bar's colour and the caption's weight and ink. The edge is fixed at
 * construction and drives the caption, the accessible name and barRect, which paintFace uses to
 * place the bar. setSelected changes its own tile alone, so whoever holds the tiles must also
 * clear the one chosen before.
 */
#include "onboarding/OnboardingEdgeTile.h"

#include "theme/ChoiceAccessible.h"
#include "theme/Colors.h"
#include "theme/SettingsPalette.h"
#include "theme/ThemeFonts.h"
#include "theme/ViewAppearance.h"

#include <QPainter>

namespace velmo {

namespace {
    constexpr QSizeF kOnboardingMiniScreen { 92, 60 };
    constexpr qreal kOnboardingCaptionGap = 10;
    QFont onboardingCaptionFont(bool selected)
    {
        return ThemeFonts::system(12.5, selected ? QFont::DemiBold : QFont::Normal);
    }
} // namespace

OnboardingEdgeTile::OnboardingEdgeTile(ShelfEdge edge, QWidget* parent)
    : SoftButton(parent)
    , m_edge(edge)
{
    setFocusPolicy(Qt::StrongFocus);
    // The four tiles are one choice: a screen reader hears radio buttons, the chosen one checked.
    ChoiceAccessible::markAsChoice(this);
    setAccessibleName(QStringLiteral("Tray at the ") + caption().toLower());
}

// Raises the first letter of the edge's raw value, so "left" would become "Left"; an empty value
// stays empty.
QString OnboardingEdgeTile::caption() const
{
    const QString raw = ShelfEdges::rawValue(m_edge);
    return raw.left(1).toUpper() + raw.mid(1);
}

void OnboardingEdgeTile::setSelected(bool selected)
{
    // A new tile starts unselected, so setSelected(false) on it returns here without a repaint.
    if (m_selected == selected)
        return;
    m_selected = selected;
    ChoiceAccessible::setChosen(this, selected);
    update();
}

QSize OnboardingEdgeTile::sizeHint() const
{
    // Measured in the selected, heavier weight whatever the state, so choosing a tile does not
    // change its size hint and shift the layout.
    const QFontMetrics fm(onboardingCaptionFont(true));
    return QSize(
        int(kOnboardingMiniScreen.width()), int(kOnboardingMiniScreen.height() + kOnboardingCaptionGap) + fm.height());
}

// In a tile 92 wide the inner area runs from 6 to 86 across and 6 to 54 down: a bottom bar starts
// at y 42, a right one at x 72.
QRectF OnboardingEdgeTile::barRect() const
{
    const QRectF screen((width() - kOnboardingMiniScreen.width()) / 2, 0, kOnboardingMiniScreen.width(),
        kOnboardingMiniScreen.height());
    const QRectF inner = screen.adjusted(6, 6, -6, -6);
    switch (m_edge) {
    case ShelfEdge::bottom:
        return QRectF(inner.left(), inner.bottom() - 12, inner.width(), 12);
    case ShelfEdge::top:
        return QRectF(inner.left(), inner.top(), inner.width(), 12);
    case ShelfEdge::left:
        return QRectF(inner.left(), inner.top(), 14, inner.height());
    case ShelfEdge::right:
        return QRectF(inner.right() - 14, inner.top(), 14, inner.height());
    }
    return {};
}

void OnboardingEdgeTile::paintFace(QPainter& painter, const QRectF& rect)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred as in barRect, which works from width() and a top of 0; the two agree while rect
    // starts at the tile's origin and spans its width.
    const QRectF screen(rect.left() + (rect.width() - kOnboardingMiniScreen.width()) / 2, rect.top(),
        kOnboardingMiniScreen.width(), kOnboardingMiniScreen.height());
    painter.setPen(QPen(ViewAppearance::resolved(this, SettingsPalette::line()), 1));
    painter.setBrush(ViewAppearance::resolved(this, SettingsPalette::card()));
    // Half a unit inward keeps the 1-wide outline, centred on its path, inside the 92 by 60
    // screen.
    painter.drawRoundedRect(screen.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    painter.setPen(Qt::NoPen);
    painter.setBrush(
        m_selected ? SettingsPalette::accent() : ViewAppearance::resolved(this, Colors::velmoWashStrong()));
    painter.drawRoundedRect(barRect(), 4, 4);
    painter.setFont(onboardingCaptionFont(m_selected));
    painter.setPen(ViewAppearance::resolved(this, m_selected ? SettingsPalette::ink() : SettingsPalette::secondary()));
    painter.drawText(QRectF(rect.left(), screen.bottom() + kOnboardingCaptionGap, rect.width(),
                         rect.bottom() - screen.bottom() - kOnboardingCaptionGap),
        Qt::AlignHCenter | Qt::AlignTop, caption());
}

} // namespace velmo
