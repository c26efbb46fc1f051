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

// --- Permissions ----------------------------------------------------------------------------------------------

void PanelController::updatePermissions() { }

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

// --- Item menu ----------------------------------------------------------------------------------------------------

void PanelController::showItemMenu(const Clip& clip, QWidget* anchor)
{
    Q_UNUSED(clip)
    Q_UNUSED(anchor)
}

// --- Drag out -------------------------------------------------------------------------------------------------------

void PanelController::prepareDrag(const Clip& clip) { m_model.prepareDrag({ clip.id }); }

} // namespace velmo
