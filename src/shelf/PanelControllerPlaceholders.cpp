// Plain stand-ins for work that other areas of the shelf do. Each area replaces its functions here by its
// own definitions in its PanelController<Area>.cpp and deletes them from this file.
#include "shelf/PanelController.h"

#include "app/AppModel.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "shelf/ShelfScrollView.h"
#include "theme/LogoView.h"
#include "theme/MascotView.h"
#include "theme/SearchBox.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

namespace velmo {

// --- Header: tabs -----------------------------------------------------------------------------------------

void PanelController::rebuildTabs()
{
    m_renderedBoards = m_model.boards();
    if (m_typeButtons.isEmpty()) {
        for (const TypeFilter& filter : filters()) {
            auto* button = new VelmoButton(filter.title, std::nullopt, VelmoButton::Style::Tab, {}, m_header);
            button->hide();
            m_typeButtons.append(button);
        }
    }
    QHash<QString, VelmoButton*> kept;
    for (const Board& board : m_renderedBoards) {
        VelmoButton* tab = m_boardButtons.take(board.id);
        if (!tab) {
            tab = new VelmoButton(board.name, std::nullopt, VelmoButton::Style::Tab, {}, m_header);
            tab->hide();
        }
        kept.insert(board.id, tab);
    }
    qDeleteAll(m_boardButtons);
    m_boardButtons = kept;
}

void PanelController::updateTabs() { }

// --- Key hints ----------------------------------------------------------------------------------------------

void PanelController::rebuildHints() { }

// --- Layout per edge ----------------------------------------------------------------------------------------

void PanelController::applyLayout(ShelfEdge edge)
{
    m_layoutEdge = edge;
    if (!m_content)
        return;
    const QRect area = m_content->rect();
    const bool vertical = ShelfEdges::isVertical(edge);
    const int headerHeight = vertical ? 126 : 48;
    m_header->setGeometry(0, 0, area.width(), headerHeight);
    m_logo->setGeometry(18, 14, vertical ? 24 : 80, 24);
    m_status->setGeometry(
        vertical ? 18 : 110, vertical ? 44 : 16, std::max(0, area.width() - (vertical ? 36 : 130)), 18);
    m_scroll->setGeometry(area);
    m_scroll->setVertical(vertical);
    const int middle = headerHeight + (area.height() - headerHeight) / 2;
    const int width = std::min(area.width() - 32, 420);
    m_emptyMascot->setGeometry(area.width() / 2 - 22, middle - 90, 44, 44);
    m_emptyTitle->setGeometry((area.width() - width) / 2, middle - 38, width, 22);
    m_emptyDetail->setGeometry((area.width() - width) / 2, middle - 12, width, 36);
    const QSize button = m_enableButton->sizeHint();
    m_enableButton->setGeometry((area.width() - button.width()) / 2, middle + 32, button.width(), button.height());
    m_hints->setGeometry(0, area.height() - 24, area.width(), 24);
    m_selectionBar->setGeometry(0, area.height() - 48, area.width(), 48);
    m_scroll->lower();
    fitCardsToShelf();
}

// --- Filters ------------------------------------------------------------------------------------------------

std::optional<QString> PanelController::filterDescription() const { return std::nullopt; }

// --- Keys -------------------------------------------------------------------------------------------------------

void PanelController::commandChanged(bool down)
{
    if (m_showingBadges == down)
        return;
    m_showingBadges = down;
    refreshVisibleCards();
}

// --- Selection --------------------------------------------------------------------------------------------------

void PanelController::selectOnly(const QString& id, bool scrollTo)
{
    m_selectedIDs = { id };
    m_focusID = id;
    m_anchorID = id;
    applySelection(scrollTo);
}

void PanelController::applySelection(bool scrollTo)
{
    for (int index : m_collection->visibleIndexes()) {
        if (index < 0 || index >= m_renderedClips.size())
            continue;
        if (ClipCell* cell = m_collection->cellForIndex(index))
            bind(*cell, m_renderedClips.at(index));
    }
    if (scrollTo && !m_focusID.isEmpty()) {
        for (int i = 0; i < m_renderedClips.size(); ++i) {
            if (m_renderedClips.at(i).id == m_focusID) {
                m_collection->scrollIntoView(i);
                break;
            }
        }
    }
}

void PanelController::handleClick(const Clip& clip, QMouseEvent* event)
{
    Q_UNUSED(event)
    selectOnly(clip.id, false);
}

// --- Drag out -------------------------------------------------------------------------------------------------------

void PanelController::prepareDrag(const Clip& clip) { m_model.prepareDrag({ clip.id }); }

} // namespace velmo
