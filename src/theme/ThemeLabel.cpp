#include "theme/ThemeLabel.h"

#include "theme/ViewAppearance.h"

#include <QPainter>

namespace velmo {

ThemeLabel::ThemeLabel(const QString& text, const QFont& font, const AdaptiveColor& color, QWidget* parent)
    : QLabel(text, parent)
    , m_color(color)
{
    setFont(font);
    setTextFormat(Qt::PlainText);
}

void ThemeLabel::setFixedColor(const QColor& color)
{
    m_fixed = color;
    update();
}

void ThemeLabel::setColor(const AdaptiveColor& color)
{
    m_color = color;
    m_fixed.reset();
    update();
}

QColor ThemeLabel::color() const { return m_fixed ? *m_fixed : ViewAppearance::resolved(this, m_color); }

QString ThemeLabel::shownText() const
{
    if (wordWrap())
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize ThemeLabel::minimumSizeHint() const
{
    if (wordWrap())
        return QLabel::minimumSizeHint();
    return { 0, fontMetrics().height() };
}

void ThemeLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(color());
    p.setFont(font());
    const QString shown = shownText();
    // A label asked to centre its text does so; otherwise the text's own direction decides its side.
    const Qt::Alignment side = (alignment() & Qt::AlignHCenter) ? Qt::AlignHCenter
        : shown.isRightToLeft()                                 ? Qt::AlignRight
                                                                : Qt::AlignLeft;
    const int flags
        = wordWrap() ? int(side | Qt::AlignTop | Qt::TextWordWrap) : int(side | Qt::AlignVCenter | Qt::TextSingleLine);
    p.drawText(contentsRect(), flags, shown);
}

} // namespace velmo
