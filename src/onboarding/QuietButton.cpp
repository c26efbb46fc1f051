#include "onboarding/QuietButton.h"

#include "theme/SettingsPalette.h"
#include "theme/ThemeFonts.h"
#include "theme/ViewAppearance.h"

#include <QPainter>

namespace velmo {

QuietButton::QuietButton(const QString& title, bool accent, QWidget* parent)
    : QAbstractButton(parent)
    , m_accent(accent)
{
    setText(title);
    setFont(ThemeFonts::system(13, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

QColor QuietButton::titleColor() const
{
    return ViewAppearance::resolved(this, m_accent ? SettingsPalette::accentText() : SettingsPalette::secondary());
}

QSize QuietButton::sizeHint() const { return QSize(fontMetrics().horizontalAdvance(text()) + 2, 30); }

void QuietButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(currentOpacity());
    painter.setPen(titleColor());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace velmo
