#include "settings/SlidingRow.h"

#include "theme/Motion.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <algorithm>
#include <cmath>

namespace velmo {

SlidingRow::SlidingRow(const QString& key, QWidget* row, int gap, QWidget* parent, GapSide side)
    : QWidget(parent)
    , m_key(key)
    , m_gap(gap)
    , m_side(side)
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

int SlidingRow::rowHeight(int width) const
{
    if (!m_row)
        return 0;
    return m_row->hasHeightForWidth() && width > 0 ? m_row->heightForWidth(width) : m_row->sizeHint().height();
}

QSize SlidingRow::sizeHint() const
{
    // The height at the width it has now: a column that keeps the height of its rows fixed (at their hint)
    // still gives a wrapping row the lines it needs there.
    const int full = rowHeight(width()) + m_gap;
    return { m_row ? m_row->sizeHint().width() : 0, int(std::lround(full * m_reveal)) };
}

QSize SlidingRow::minimumSizeHint() const
{
    // As narrow as its row can be: a row never widens the page.
    return { m_row ? m_row->minimumSizeHint().width() : 0, sizeHint().height() };
}

bool SlidingRow::hasHeightForWidth() const { return m_row && m_row->hasHeightForWidth(); }

int SlidingRow::heightForWidth(int width) const { return int(std::lround((rowHeight(width) + m_gap) * m_reveal)); }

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
    if (m_reveal <= 0 && (m_leaving || !m_open))
        hide();
    if (m_leaving && m_reveal <= 0)
        deleteLater();
}

void SlidingRow::open(bool shown, bool animated)
{
    if (!animated) {
        Motion::spring(this, "reveal", reveal(), m_spring); // stops a slide under way
        m_open = shown;
        setReveal(shown ? 1 : 0);
        setVisible(shown);
        return;
    }
    if (shown == m_open)
        return;
    m_open = shown;
    if (shown && isHidden()) {
        setReveal(0);
        show();
    }
    Motion::spring(this, "reveal", shown ? 1.0 : 0.0, m_spring);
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
    Motion::spring(this, "reveal", 0.0, m_spring);
}

void SlidingRow::enter()
{
    setReveal(0);
    Motion::spring(this, "reveal", 1.0, m_spring);
}

bool SlidingRow::event(QEvent* event)
{
    // The row's own size changed (a longer text, say): the space it takes follows.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void SlidingRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
    // At a new width the row may wrap onto more or fewer lines than the column last asked about: it asks again.
    if (hasHeightForWidth() && heightForWidth(width()) != height())
        updateGeometry();
}

void SlidingRow::place()
{
    if (!m_row)
        return;
    // The row hangs from the bottom of what is shown of it (less its share of a gap below): it comes down from
    // the top edge as the row opens.
    const int full = rowHeight(width());
    const qreal below = m_side == GapSide::below ? m_gap * m_reveal : 0;
    const int y = int(std::lround((full + m_gap) * m_reveal - below)) - full;
    m_row->setGeometry(0, y, width(), full);
}

} // namespace velmo
