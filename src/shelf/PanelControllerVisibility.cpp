// The shelf's show-and-hide cycle wired to the controller: the controller's window, list and popovers as the
// cycle's host, and the Shelf operations handed to the cycle.
#include "shelf/PanelController.h"

#include "app/AppModel.h"
#include "app/Preferences.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "shelf/CardEntryOverlay.h"
#include "shelf/CardStrip.h"
#include "shelf/FreshPlate.h"
#include "shelf/ItemPreview.h"
#include "shelf/ShelfGeometry.h"
#include "shelf/ShelfHeader.h"
#include "shelf/ShelfScrollView.h"
#include "shelf/ShelfVisibility.h"
#include "shelf/ShelfWindowMotion.h"
#include "theme/LogoView.h"
#include "theme/MascotView.h"
#include "theme/Motion.h"
#include "theme/SearchBox.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoTheme.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

namespace velmo {

// Being nested in PanelController, the host reads the controller's private members directly. It
// holds only a reference and the controller owns it, so it keeps no state of its own. Code here
// may run before the window is built, which is why the queries test m_window.
class PanelController::VisibilityHost final : public ShelfVisibilityHost {
public:
    explicit VisibilityHost(PanelController& shelf)
        : c(shelf)
    {
    }

    // Without a window the four queries from here on answer as for a hidden one: not visible, an
    // empty frame, opacity 1.0 and id 0.
    bool isWindowVisible() const override { return c.m_window && c.m_window->isVisible(); }
    QRect windowFrame() const override { return c.m_window ? c.m_window->geometry() : QRect(); }
    double windowOpacity() const override { return c.m_window ? c.m_window->windowOpacity() : 1.0; }
    // internalWinId() only reports an id that exists already; winId() would force Qt to create the
    // native window just because someone asked.
    FrontApplication::WindowId windowId() const override { return c.m_window ? c.m_window->internalWinId() : 0; }
    std::optional<ShelfEdge> layoutEdge() const override { return c.m_layoutEdge; }
    void acceptMouseEvents() override
    {
        if (c.m_window)
            c.m_window->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    void activateWindow() override
    {
        if (!c.m_window)
            return;
        // raise() only changes the stacking order, so activateWindow() is needed as well to ask
        // for the keyboard. The list then takes the focus inside the window, and keys reach the
        // cards.
        c.m_window->raise();
        c.m_window->activateWindow();
        c.m_collection->setFocus();
    }

    void clearSelection() override
    {
        // Selection, focus and anchor are cleared together, so no id from the last opening
        // survives in one of them.
        c.m_selectedIDs.clear();
        c.m_focusID.clear();
        c.m_anchorID.clear();
        c.m_activeSinceShow = false; // a new opening: the focus has not been had yet
    }
    void setPasteTarget(const std::optional<RunningApplication>& app) override
    {
        // The target is held in two places, the controller and the paste model. Both change here
        // in one step, and an empty optional clears both.
        c.m_previousApp = app;
        c.m_model.paste().setPasteTarget(app);
    }
    void setFreshCutoff(const QDateTime& cutoff) override { c.m_model.history().setFreshCutoff(cutoff); }
    std::optional<ShelfPlacement> placement() const override
    {
        // The screen under the pointer, else the main one; none without any screen.
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        // screenAt() returns null when the pointer lies on no screen, for example in a gap between
        // monitors of different heights.
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return std::nullopt;
        const ShelfEdge edge = c.m_model.prefs().shelf().shelfEdge();
        // The edge travels with the frame calculated for it, so placeWindow() lays the shelf out
        // for that same edge even if the preference changes in between.
        return ShelfPlacement { ShelfGeometry::frame(edge, screen->geometry(), screen->availableGeometry(),
                                    c.m_model.prefs().shelf().cardScale()),
            edge };
    }
    void applyDefaultList() override { c.applyDefaultList(); }
    void placeWindow(const ShelfPlacement& p) override
    {
        if (!c.m_window)
            return;
        c.m_window->setGeometry(p.frame);
        c.applyLayout(p.edge);
    }
    void loadFirstPage(std::function<void()> done) override
    {
        c.m_model.history().refresh(false, true, std::move(done));
    }
    void renderFirstPage() override
    {
        // The list is filled before it scrolls, so offset 0 belongs to the new content. The
        // visible cards are refreshed last, once the strip stands at its start.
        c.reload(false);
        c.m_scroll->clearGlide();
        c.m_scroll->scrollTo(0);
        c.refreshVisibleCards();
    }
    void orderFront(const QRect& frame, double opacity) override
    {
        if (!c.m_window)
            return;
        // The window states are applied before the window comes to the front and once more
        // afterwards.
        c.applyWindowStates();
        ShelfWindowMotion::orderFront(c.m_window, frame, opacity);
        c.applyWindowStates();
        c.m_collection->setFocus();
    }
    void animateWindow(const QRect& frame, double opacity, double seconds, const QEasingCurve& curve) override
    {
        ShelfWindowMotion::animate(c.m_window, frame, opacity, seconds, curve);
    }
    int visibleCardCount() const override { return int(c.m_collection->visibleIndexes().size()); }
    void setCardEntries(const QList<CardEntry>& entries) override
    {
        if (!c.m_entryOverlay) {
            // With no overlay yet, an empty list has nothing to clear and makes none. Once the
            // overlay exists, an empty list is passed on and replaces the earlier entries.
            if (entries.isEmpty())
                return;
            c.m_entryOverlay = new CardEntryOverlay(c.m_collection);
        }
        const QList<int> visible = c.m_collection->visibleIndexes();
        QList<std::pair<QWidget*, CardEntry>> cards;
        // Entry i belongs to the i-th visible card, and the shorter list ends the pairing. With
        // visible indexes 4, 5, 6 and no cell for 5, entries 0 and 2 still go to cards 4 and 6;
        // nothing moves up.
        for (int i = 0; i < entries.size() && i < visible.size(); ++i)
            if (ClipCell* cell = c.m_collection->cellForIndex(visible.at(i)))
                cards.append({ static_cast<QWidget*>(cell->card()), entries.at(i) });
        c.m_entryOverlay->setEntries(cards);
    }

    void closeTransients() override { c.closeTransients(); }
    void orderOut(const QRect& frame) override
    {
        if (c.m_logo)
            c.m_logo->mascot()->reset();
        if (c.m_emptyMascot)
            c.m_emptyMascot->reset();
        ShelfWindowMotion::orderOut(c.m_window, frame);
        // However the hiding left the window, it takes mouse events again, so the next opening
        // does not start click-through.
        acceptMouseEvents();
    }

    QList<MissingPermission> missingPermissions() const override { return c.m_model.missingPermissions(); }
    void fadePermissionButton(double opacity, double seconds) override
    {
        // isHidden() asks whether the button itself was hidden, not whether it is on screen, so
        // this also works while the shelf's window is not shown yet.
        if (c.m_permissionButton->isHidden())
            c.m_permissionButton->show();
        Motion::fade(c.m_permissionButton, opacity, seconds);
    }
    void hidePermissionButton() override { c.m_permissionButton->hide(); }
    // The status line gives way to the permission button where the header's layout places them side by side;
    // the layout reads the button's visibility whenever it arranges the header.
    void updateStatusVisibility() override { }
    void reload() override { c.reload(false); }

private:
    PanelController& c;
};

void PanelController::buildVisibility()
{
    // The host comes first, because the services hand it to the cycle by reference; it must exist
    // for as long as the cycle uses it.
    m_visibilityHost = std::make_unique<VisibilityHost>(*this);
    m_visibility = std::make_unique<ShelfVisibility>(ShelfVisibility::Services { *m_visibilityHost, m_services.front,
        m_model.defaults(), m_services.scheduler, [this] { return now(); }, [] { return VelmoTheme::reduceMotion(); },
        // Translucency and window opacity need a compositor: the desktop reports its absence as Reduce
        // Transparency.
        [] { return !VelmoTheme::reduceTransparency(); } });
}

// The calls below go straight to the cycle, so buildVisibility() must have run before them.
// isVisible() alone can be asked earlier and then answers false.
void PanelController::rememberFrontmostApplication() { m_visibility->rememberFrontmostApplication(); }
bool PanelController::isVisible() const { return m_visibility && m_visibility->isOpen(); }
void PanelController::show(bool animated) { m_visibility->show(animated); }
void PanelController::hide(bool restoreFocus) { m_visibility->hide(restoreFocus); }
void PanelController::toggle(bool animated) { m_visibility->toggle(animated); }
void PanelController::updatePermissions() { m_visibility->updatePermissions(); }

void PanelController::applyDefaultList()
{
    // Starts from the current query and resets the search text, the filters and the page offset.
    // Any other field of the query keeps its value.
    ClipQuery query = m_model.history().query();
    query.text.clear();
    if (m_searchBox) {
        // The field is emptied together with query.text, so the box never shows a text the list is
        // not filtered by.
        m_searchBox->field()->clear();
        m_searchBox->updateStyle(m_searchBox->field()->hasFocus());
    }
    query.sourceID.reset();
    query.since.reset();
    query.kind.reset();
    query.codeOnly = false;
    query.snippetsOnly = false;
    query.offset = 0;
    const QString list = m_model.prefs().shelf().defaultList();
    // "saved" sets savedOnly, "history" sets neither field, and any other value is taken as a
    // pinboard's id, which counts only if a board with that id exists.
    query.savedOnly = list == QLatin1String("saved");
    query.boardID.reset();
    if (list != QLatin1String("history") && list != QLatin1String("saved"))
        for (const Board& board : m_model.history().boards())
            if (board.id == list)
                query.boardID = list; // a pinboard deleted since falls back to the whole history
    // The query is set once, after every field has its value, so the history never sees a
    // half-reset one.
    m_model.history().setQuery(query);
    // The shelf opens with the box closed (a side shelf keeps it open).
    if (m_headerBar)
        m_headerBar->setSearchExpanded(false, false);
}

void PanelController::closeTransients()
{
    m_freshPlate->hide();
    if (m_freshButton)
        m_freshButton->hide();
    // Ends the held-key state by hand: a hidden window does not receive the key's release.
    commandChanged(false);
    if (m_bubble)
        m_bubble->close(false);
    closeMenus();
}

} // namespace velmo
