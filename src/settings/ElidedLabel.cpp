/*
 * Keeps the full text apart from the shown one and cuts it afresh at each resize, so a wider label
 * gets its words back.
 */
#include "settings/ElidedLabel.h"

#include <QFontMetrics>
#include <algorithm>

namespace velmo {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
    , m_full(text)
{
    setToolTip(text);
    // Ignored keeps the cut text's width out of the layout; otherwise a shortened label would ask
    // for less room and stay short.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    elide();
}

QSize ElidedLabel::minimumSizeHint() const { return { 0, QLabel::minimumSizeHint().height() }; }

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(width(), 1));
    // Setting text can start a new layout pass, so unchanged text is left alone.
    if (shown != text())
        setText(shown);
}

} // namespace velmo
