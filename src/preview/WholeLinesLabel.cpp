/*
 * Watches a label through an event filter and, whenever its size or font changes or it is shown,
 * masks it to the whole lines that fit.
 */
#include "preview/WholeLinesLabel.h"

#include <QEvent>
#include <QLabel>
#include <algorithm>

namespace velmo {

void WholeLinesLabel::keep(QLabel* label)
{
    if (label)
        label->installEventFilter(new WholeLinesLabel(label));
}

WholeLinesLabel::WholeLinesLabel(QLabel* label)
    : QObject(label)
    , m_label(label)
{
    // The lines are counted from the top.
    m_label->setAlignment((m_label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
}

bool WholeLinesLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label
        && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange || event->type() == QEvent::Show))
        clip();
    return QObject::eventFilter(watched, event);
}

void WholeLinesLabel::clip()
{
    const QRect inside = m_label->contentsRect();
    const int needed = m_label->heightForWidth(m_label->width());
    if (needed <= m_label->height() || inside.height() <= 0) {
        // A mask left from a smaller size would go on hiding lines that now fit.
        m_label->clearMask();
        return;
    }
    const int line = std::max(1, m_label->fontMetrics().lineSpacing());
    // With 50 points inside and lines of 16, three lines fit and the mask ends 48 points below the
    // top margin.
    const int lines = std::max(1, inside.height() / line);
    m_label->setMask(QRect(0, 0, m_label->width(), inside.top() + lines * line));
}

} // namespace velmo
