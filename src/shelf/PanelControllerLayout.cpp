// The layout of the shelf per edge: the header arranges itself; the card strip turns its axis and fills the
// content under the header; the empty state and the selection bar are placed.
#include "shelf/PanelController.h"

#include "shelf/ShelfHeader.h"
#include "shelf/ShelfScrollView.h"
#include "theme/FrostTint.h"
#include "theme/MascotView.h"
#include "theme/ShelfSurface.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

#include <algorithm>

namespace velmo {

void PanelController::applyLayout(ShelfEdge edge)
{
    if (!m_content || !m_headerBar) {
        m_layoutEdge = edge;
        return;
    }
    m_headerBar->applyLayout(edge);
    m_layoutEdge = edge;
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

    // The empty state, centred: the mascot's centre 36 points above the middle of the card area, the title
    // 16 below it, the detail 6 below the title, the button 18 below the detail.
    const int centreX = area.width() / 2;
    const int centreY = area.center().y() - 36;
    m_emptyMascot->setGeometry(centreX - 18, centreY - 17, 36, 34);
    const int textWidth = std::max(0, std::min(area.width() - 32, 420));
    const int titleHeight = m_emptyTitle->sizeHint().height();
    m_emptyTitle->setGeometry(centreX - textWidth / 2, centreY + 17 + 16, textWidth, titleHeight);
    const int detailTop = m_emptyTitle->geometry().bottom() + 1 + 6;
    const int detailHeight = std::max(m_emptyDetail->heightForWidth(textWidth), m_emptyDetail->sizeHint().height());
    m_emptyDetail->setGeometry(centreX - textWidth / 2, detailTop, textWidth, detailHeight);
    // At least 196 wide, wider when its title needs it (fonts differ from desktop to desktop).
    const int buttonWidth = std::max(196, m_enableButton->sizeHint().width());
    m_enableButton->setGeometry(
        centreX - buttonWidth / 2, m_emptyDetail->geometry().bottom() + 1 + 18, buttonWidth, 32);

    // The selection bar lies on the first row, or on the tab row of a side shelf.
    placeSelectionBar();

    fitCardsToShelf();
}

} // namespace velmo
