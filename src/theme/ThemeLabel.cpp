/*
 * Paints a label's text itself instead of leaving it to QLabel. Each paint asks color() for the
 * colour and shownText() for the text that fits the present width, so neither result is stored and
 * the setters need only request a repaint.
 */
#include "theme/ThemeLabel.h"

#include "theme/ViewAppearance.h"

#include <QPainter>
#include <cmath>

namespace velmo {

ThemeLabel::ThemeLabel(const QString& text, const QFont& font, const AdaptiveColor& color, QWidget* parent)
    : QLabel(text, parent)
    , m_color(color)
{
    setFont(font);
    // Markup characters in a text are shown as typed.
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
    // Without this color() would go on preferring the fixed colour.
    m_fixed.reset();
    update();
}

QColor ThemeLabel::color() const { return m_fixed ? *m_fixed : ViewAppearance::resolved(this, m_color); }

void ThemeLabel::setPartSeparator(const QString& separator)
{
    m_separator = separator;
    update();
}

int ThemeLabel::firstPartWidth() const
{
    const QString first = m_separator.isEmpty() ? text() : text().section(m_separator, 0, 0);
    // Rounded up, since 40.2 cut to 40 would be too narrow for the part.
    return int(std::ceil(QFontMetricsF(font()).horizontalAdvance(first)));
}

QString ThemeLabel::shownText() const
{
    if (wordWrap())
        return text();
    const int room = contentsRect().width();
    QString shown = text();
    if (!m_separator.isEmpty()) {
        QStringList parts = shown.split(m_separator);
        // "A · B · C" loses C, then B; the last remaining part is never dropped but cut by
        // elidedText() below.
        while (parts.size() > 1 && fontMetrics().horizontalAdvance(parts.join(m_separator)) > room)
            parts.removeLast();
        shown = parts.join(m_separator);
    }
    return fontMetrics().elidedText(shown, Qt::ElideRight, room);
}

QSize ThemeLabel::minimumSizeHint() const
{
    if (wordWrap())
        return QLabel::minimumSizeHint();
    // A least width of 0 lets a layout squeeze the label below its text, which shownText() then
    // shortens.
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
