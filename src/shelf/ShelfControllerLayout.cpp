// The layout of the shelf per edge: the header arranges itself; the card strip turns its axis and fills the
// content under the header; the empty state and the selection bar are placed.
#include "shelf/ShelfController.h"

#include "shelf/ShelfEmptyState.h"
#include "shelf/ShelfState.h"
#include "shelf/header/ShelfHeader.h"
#include "shelf/selection/ShelfSelectionArea.h"
#include "shelf/strip/ShelfScrollView.h"
#include "theme/FrostTint.h"
#include "theme/ShelfSurface.h"

namespace velmo {

void ShelfController::applyLayout(ShelfEdge edge)
{
    m_header->applyLayout(edge);
    m_state->setLayoutEdge(edge);
    const QRect area = m_content->rect();
    const bool vertical = ShelfEdges::isVertical(edge);

    // The cards fill the content; the header lies over them.
    m_scroll->setGeometry(area);
    m_scroll->setVertical(vertical);
    m_scroll->lower();
    // The slab's tint stays under everything, its hairline border over it.
    if (auto* surface = qobject_cast<ShelfSurface*>(m_content)) {
        surface->setEdge(edge);
        if (FrostTint* tint = surface->tint())
            tint->lower();
    }

    m_empty->place(area);
    // The selection bar lies on the first row, or on the tab row of a side shelf.
    m_selection->placeBar();

    fitCardsToShelf();
}

} // namespace velmo
