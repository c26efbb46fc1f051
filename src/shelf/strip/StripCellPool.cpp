/*
 * Recycles cells: put() resets a cell and hides its card before keeping it, up to a limit, and
 * take() prefers the latest spare to making a new one.
 */
#include "shelf/strip/StripCellPool.h"

#include "cards/CardView.h"
#include "cards/ClipCell.h"

#include <utility>

namespace velmo {

StripCellPool::StripCellPool(std::function<ClipCell*()> make)
    : m_make(std::move(make))
{
}

ClipCell* StripCellPool::take() { return m_spare.isEmpty() ? m_make() : m_spare.takeLast(); }

void StripCellPool::put(ClipCell* cell)
{
    cell->prepareForReuse();
    cell->card()->hide();
    if (m_spare.size() < kSpareCells)
        m_spare.append(cell);
    else
        cell->deleteLater(); // takes its card along
}

} // namespace velmo
