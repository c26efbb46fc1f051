/*
 * Stacks setting rows in a vertical layout and paints the card behind them. The card is shorter
 * than the widget by kShadowRoom, which the bottom margin repeats so that the rows stay centred on
 * the card and not on the widget.
 */
#include "theme/SettingCard.h"

#include "theme/Colors.h"
#include "theme/SettingsPalette.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmo {

namespace {
    constexpr int kShadowRoom = 3; // below the card, for its shadow
}

SettingCard::SettingCard(QWidget* parent)
    : QFrame(parent)
    , m_rows(new QVBoxLayout(this))
{
    m_rows->setSpacing(14);
    m_rows->setContentsMargins(20, 18, 20, 18 + kShadowRoom);
    m_rows->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Rows appear in the order of the calls. The layout makes the card the row's parent, so the card
// deletes it.
void SettingCard::addRow(QWidget* row) { m_rows->addWidget(row); }

qreal SettingCard::shadowOpacity() const
{
    return VelmoTheme::night() || ViewAppearance::isDarkAppearance(this) ? 0.0 : 0.035;
}

void SettingCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0, 0, 0, -kShadowRoom);
    if (const qreal shadow = shadowOpacity(); shadow > 0) {
        // A soft shadow 1 down with a 3 pt spread, built from a few widening rounded outlines.
        QColor c = ViewAppearance::resolved(this, Colors::velmoShadow());
        for (int i = 3; i >= 1; --i) {
            // The widest layer is the faintest: at 0.035 the alphas are about 0.012, 0.023 and
            // 0.035. The widest reaches 1 + 1.5 = 2.5 below the card, inside the 3 kept free.
            c.setAlphaF(shadow * (4 - i) / 3.0);
            QPainterPath s;
            s.addRoundedRect(
                card.translated(0, 1).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), 14 + i / 2.0, 14 + i / 2.0);
            p.fillPath(s, c);
        }
    }
    QPainterPath path;
    path.addRoundedRect(card, 14, 14);
    p.fillPath(path, ViewAppearance::resolved(this, SettingsPalette::card()));
    QPainterPath inner;
    // Half the 0.5 pen width is taken off the edge and the radius, so the line stays within the
    // card's outline.
    inner.addRoundedRect(card.adjusted(0.25, 0.25, -0.25, -0.25), 13.75, 13.75);
    p.strokePath(inner, QPen(ViewAppearance::resolved(this, SettingsPalette::line()), 0.5));
}

} // namespace velmo
