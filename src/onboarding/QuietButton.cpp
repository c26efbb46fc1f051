/*
 * Paints a label and nothing else: the size follows the label's width, the colour is looked up
 * again at each repaint, and the base class keeps the pressed state that sets the opacity.
 */
#include "onboarding/QuietButton.h"

#include "theme/SettingsPalette.h"
#include "theme/SoftButton.h"
#include "theme/ThemeFonts.h"
#include "theme/ViewAppearance.h"

#include <QPainter>
#include <QPainterPath>

namespace velmo {

QuietButton::QuietButton(const QString& title, bool accent, QWidget* parent)
    : QAbstractButton(parent)
    , m_accent(accent)
{
    setText(title);
    setFont(ThemeFonts::system(13, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QColor QuietButton::titleColor() const
{
    return ViewAppearance::resolved(this, m_accent ? SettingsPalette::accentText() : SettingsPalette::secondary());
}

// Room beside the title for the focus ring.
QSize QuietButton::sizeHint() const { return QSize(fontMetrics().horizontalAdvance(text()) + 18, 30); }

void QuietButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(currentOpacity());
    painter.setPen(titleColor());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    // Qt sets this attribute on the window once the keyboard has moved the focus, so focus from a
    // mouse click alone brings up no ring.
    if (hasFocus() && window() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        // The ring keeps its full strength even while the held label is drawn at 0.6.
        painter.setOpacity(1);
        QPainterPath outline;
        const QRectF ring = QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25);
        outline.addRoundedRect(ring, 7, 7);
        SoftButton::drawFocusRing(painter, outline, this);
    }
}

} // namespace velmo
