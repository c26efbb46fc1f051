// The shelf's show-and-hide cycle wired to the controller: the window host answers the cycle, and the Shelf
// operations are handed to it.
#include "shelf/ShelfController.h"

#include "app/model/AppModel.h"
#include "shelf/ShelfFirstFrame.h"
#include "shelf/ShelfMemoryRelease.h"
#include "shelf/ShelfState.h"
#include "shelf/window/ShelfVisibility.h"
#include "shelf/window/ShelfWindowHost.h"
#include "theme/VelmoTheme.h"

namespace velmo {

void ShelfController::buildVisibility()
{
    m_visibilityHost = std::make_unique<ShelfWindowHost>(
        ShelfWindowHost::Services { m_model.history(), m_model.paste(), m_model, m_model.prefs(), *m_state,
            m_services.windowStates, *this, *m_window, *m_scroll, *m_collection, *m_cards, *m_header, *m_empty });
    m_visibility = std::make_unique<ShelfVisibility>(ShelfVisibility::Services { *m_visibilityHost, m_services.front,
        m_model.defaults(), m_services.scheduler, [this] { return now(); }, [] { return VelmoTheme::reduceMotion(); },
        // Window opacity needs a compositor, any compositor: only translucency needs one that blurs.
        [] { return VelmoTheme::compositing(); } });
    m_firstFrame = new ShelfFirstFrame(*m_window, this);
    m_memoryRelease = new ShelfMemoryRelease(*m_window, m_services.scheduler, this);
    connect(m_firstFrame, &ShelfFirstFrame::painted, m_memoryRelease, &ShelfMemoryRelease::settle);
}

void ShelfController::rememberFrontmostApplication() { m_visibility->rememberFrontmostApplication(); }
bool ShelfController::isVisible() const { return m_visibility && m_visibility->isOpen(); }
void ShelfController::show(bool animated)
{
    if (!isVisible())
        m_firstFrame->arm();
    m_visibility->show(animated);
}
void ShelfController::hide(bool restoreFocus) { m_visibility->hide(restoreFocus); }
void ShelfController::toggle(bool animated)
{
    if (!isVisible())
        m_firstFrame->arm();
    m_visibility->toggle(animated);
}

} // namespace velmo
