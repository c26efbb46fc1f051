#include "settings/SlidingRow.h"

#include "theme/Motion.h"

#include <QGraphicsOpacityEffect>
#include <cmath>

namespace velmo {

SlidingRow::SlidingRow(const QString& key, QWidget* row, int gap, QWidget* parent)
    : QWidget(parent)
    , m_key(key)
    , m_gap(gap)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    replaceRow(row);
}

void SlidingRow::replaceRow(QWidget* row)
{
    delete m_row;
    m_row = row;
    if (m_row) {
        m_row->setParent(this);
        m_row->show();
    }
    updateGeometry();
    place();
}

int SlidingRow::rowHeight() const
{
    if (!m_row)
        return 0;
    return m_row->hasHeightForWidth() && width() > 0 ? m_row->heightForWidth(width()) : m_row->sizeHint().height();
}

QSize SlidingRow::sizeHint() const
{
    const int full = rowHeight() + m_gap;
    return { m_row ? m_row->sizeHint().width() : 0, int(std::lround(full * m_reveal)) };
}

void SlidingRow::setReveal(qreal reveal)
{
    m_reveal = std::clamp<qreal>(reveal, 0, 1);
    // The fade rides on the slide; a row in place draws plainly.
    if (m_reveal >= 1) {
        setGraphicsEffect(nullptr);
    } else {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(m_reveal);
    }
    updateGeometry();
    place();
    if (m_leaving && m_reveal <= 0) {
        hide();
        deleteLater();
    }
}

void SlidingRow::leave()
{
    if (m_leaving)
        return;
    m_leaving = true;
    // Nothing in a row that is going takes a click any more.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_row)
        m_row->setEnabled(false);
    Motion::spring(this, "reveal", 0.0, Motion::smooth());
}

void SlidingRow::enter()
{
    setReveal(0);
    Motion::spring(this, "reveal", 1.0, Motion::smooth());
}

void SlidingRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void SlidingRow::place()
{
    if (!m_row)
        return;
    // The row hangs from the bottom of what is shown of it, less its share of the gap: it comes down from the
    // top edge as the row opens.
    const int full = rowHeight();
    const int y = int(std::lround((full + m_gap) * m_reveal - m_gap * m_reveal)) - full;
    m_row->setGeometry(0, y, width(), full);
}

} // namespace velmo
