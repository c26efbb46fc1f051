/*
 * Fits a keyed list of rows onto the slides already standing in one vertical layout, keeping,
 * rebuilding, moving, adding or dropping slides as needed. The layout itself is the record of
 * order: start widgets, then slides, then end widgets. A dropped slide may remain in it while it
 * folds away, so the queries for rows go through staying(), which skips such slides, while
 * isMoving() counts them.
 */
#include "settings/SlidingRows.h"

#include "settings/SlidingRow.h"
#include "theme/Motion.h"

#include <QHash>
#include <QVBoxLayout>

namespace velmo {

SlidingRows::SlidingRows(int gap, QWidget* parent, bool gapAbove)
    : QWidget(parent)
    , m_gap(gap)
    , m_gapAbove(gapAbove)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Each slide carries its own gap and folds it together with its row. Spacing set here would
    // keep its full size during the slide and then vanish in one jump.
    m_layout->setSpacing(0);
}

// The count of start widgets doubles as the index of the first row, which is where setRows()
// begins placing.
void SlidingRows::addStart(QWidget* widget) { m_layout->insertWidget(m_starts++, widget); }

void SlidingRows::addEnd(QWidget* widget) { m_layout->addWidget(widget); }

QList<SlidingRow*> SlidingRows::staying() const
{
    QList<SlidingRow*> list;
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto* slide = qobject_cast<SlidingRow*>(m_layout->itemAt(i)->widget()); slide && !slide->isLeaving())
            list.append(slide);
    return list;
}

void SlidingRows::setRows(const QList<Row>& rows, bool animated)
{
    const bool moves = animated && m_shown;
    m_shown = true;
    QHash<QString, SlidingRow*> old;
    // A key that returns while its former slide is still leaving is not found here, so it gets a
    // new slide. Keys have to be unique within the list, since they are all that ties a row to its
    // slide.
    for (SlidingRow* slide : staying())
        old.insert(slide->key(), slide);

    // Rows that are gone leave where they stand.
    QHash<QString, const Row*> wanted;
    for (const Row& row : rows)
        wanted.insert(row.key, &row);
    for (auto it = old.begin(); it != old.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        SlidingRow* slide = it.value();
        it = old.erase(it);
        if (moves) {
            slide->leave();
        } else {
            m_layout->removeWidget(slide);
            delete slide;
        }
    }

    // The staying and new rows in their new order, each after the one before it; leaving rows keep their
    // place among them.
    int position = m_starts;
    for (const Row& row : rows) {
        SlidingRow* slide = old.value(row.key);
        if (slide) {
            // The look was stored on the slide by the previous call. Only the inner widget is
            // replaced, so the slide keeps its place and any movement under way.
            if (slide->property("look").toString() != row.look)
                slide->replaceRow(row.make());
        } else {
            slide = new SlidingRow(row.key, row.make(), m_gap, nullptr,
                m_gapAbove ? SlidingRow::GapSide::above : SlidingRow::GapSide::below);
        }
        slide->setProperty("look", row.look);
        // Past the leaving rows that stand right here.
        while (position < m_layout->count()) {
            // With one start widget and rows A, B, C, dropping B leaves B's slide at index 2: A is
            // placed at 1, the position moves past B to 3, and C is found there and not touched.
            auto* here = qobject_cast<SlidingRow*>(m_layout->itemAt(position)->widget());
            if (!here || !here->isLeaving() || here == slide)
                break;
            ++position;
        }
        const int current = m_layout->indexOf(slide);
        if (current != position) {
            if (current >= 0)
                m_layout->removeWidget(slide);
            m_layout->insertWidget(position, slide);
            if (current < 0 && moves)
                slide->enter();
        }
        position = m_layout->indexOf(slide) + 1;
    }
}

QList<QWidget*> SlidingRows::rows() const
{
    QList<QWidget*> list;
    for (SlidingRow* slide : staying())
        list.append(slide->row());
    return list;
}

QStringList SlidingRows::keys() const
{
    QStringList list;
    for (SlidingRow* slide : staying())
        list.append(slide->key());
    return list;
}

int SlidingRows::indexOf(const QWidget* row) const
{
    const QList<SlidingRow*> list = staying();
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i)->row() == row)
            return int(i);
    return -1;
}

bool SlidingRows::isMoving() const
{
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto* slide = qobject_cast<SlidingRow*>(m_layout->itemAt(i)->widget());
            slide && (slide->isLeaving() || Motion::isAnimating(slide, "reveal")))
            return true;
    return false;
}

} // namespace velmo
