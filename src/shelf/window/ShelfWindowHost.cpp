/*
 * Carries out the single steps of showing and hiding the shelf, handing each to the part that owns
 * it: the window, the shared state, the history list, the strip or the header. The order of the
 * steps is the caller's, as no step here starts the next one. Steps on the window go through a
 * guarded pointer; once the window is gone they do nothing or answer with a neutral value such as
 * an empty frame. Choices that belong to the user, such as the edge, the card scale and the
 * default list, are read from the preferences at each call.
 */
#include "shelf/window/ShelfWindowHost.h"

#include "app/model/CopyPaste.h"
#include "app/model/HistoryList.h"
#include "app/permissions/PermissionNeeds.h"
#include "app/prefs/Preferences.h"
#include "app/prefs/ShelfPreferences.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "platform/FutureReply.h"
#include "platform/WindowStates.h"
#include "shelf/ShelfCards.h"
#include "shelf/ShelfController.h"
#include "shelf/ShelfEmptyState.h"
#include "shelf/ShelfState.h"
#include "shelf/header/ShelfHeader.h"
#include "shelf/header/ShelfSearch.h"
#include "shelf/strip/CardEntryOverlay.h"
#include "shelf/strip/CardStrip.h"
#include "shelf/strip/ShelfScrollView.h"
#include "shelf/window/ShelfGeometry.h"
#include "shelf/window/ShelfWindow.h"
#include "shelf/window/ShelfWindowMotion.h"

#include "theme/LogoView.h"
#include "theme/MascotView.h"
#include "theme/Motion.h"
#include "theme/SearchBox.h"
#include "theme/VelmoButton.h"
#include <QPromise>
#include <memory>

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

namespace velmo {

ShelfWindowHost::ShelfWindowHost(Services services)
    : m_s(services)
    , m_window(&services.window)
{
}

ShelfWindowHost::~ShelfWindowHost() = default;

void ShelfWindowHost::applyWindowStates()
{
    if (!m_window)
        return;
    using State = WindowStates::State;
    // winId() creates the native window if there is none yet, so the states can be asked for
    // before the first show.
    m_s.windowStates.apply(
        quintptr(m_window->winId()), { State::above, State::sticky, State::skipTaskbar, State::skipPager });
}

bool ShelfWindowHost::isWindowVisible() const { return m_window && m_window->isVisible(); }

QRect ShelfWindowHost::windowFrame() const { return m_window ? m_window->geometry() : QRect(); }

double ShelfWindowHost::windowOpacity() const { return m_window ? m_window->windowOpacity() : 1.0; }
// internalWinId() answers 0 while there is no native window, where winId() would create one just
// to be asked.
FrontApplication::WindowId ShelfWindowHost::windowId() const { return m_window ? m_window->internalWinId() : 0; }
std::optional<ShelfEdge> ShelfWindowHost::layoutEdge() const { return m_s.state.layoutEdge(); }

void ShelfWindowHost::acceptMouseEvents()
{
    if (m_window)
        m_window->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void ShelfWindowHost::activateWindow()
{
    if (!m_window)
        return;
    m_window->raise();
    m_window->activateWindow();
    // The empty state has the first claim on the keyboard; the strip gets it when takeKeyboard()
    // returns false.
    if (!m_s.empty.takeKeyboard())
        m_s.strip.setFocus();
}

void ShelfWindowHost::clearSelection()
{
    // The selection is changed on a copy and set in one go, so nobody sees the ids cleared while
    // the focus or the anchor still names a card.
    ShelfSelection cleared = m_s.state.selection();
    cleared.selectedIds.clear();
    cleared.focusId.clear();
    cleared.anchorId.clear();
    m_s.state.setSelection(cleared);
    m_s.state.setActiveSinceShow(false); // a new opening: the focus has not been had yet
}

void ShelfWindowHost::setPasteTarget(const std::optional<RunningApplication>& app)
{
    m_s.state.setPasteTarget(app);
    m_s.paste.setPasteTarget(app);
}

void ShelfWindowHost::setFreshCutoff(const QDateTime& cutoff) { m_s.history.setFreshCutoff(cutoff); }
std::optional<ShelfPlacement> ShelfWindowHost::placement() const
{
    // The screen under the pointer, else the main one; none without any screen.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    // The edge travels with the frame, so placeWindow() lays the shelf out for the same edge the
    // frame was computed for, even if the preference changes in between.
    const ShelfEdge edge = m_s.prefs.shelf().shelfEdge();
    return ShelfPlacement {
        ShelfGeometry::frame(edge, screen->geometry(), screen->availableGeometry(), m_s.prefs.shelf().cardScale()), edge
    };
}

void ShelfWindowHost::placeWindow(const ShelfPlacement& p)
{
    if (!m_window)
        return;
    m_window->setGeometry(p.frame);
    m_s.shelf.applyLayout(p.edge);
}

QFuture<void> ShelfWindowHost::loadFirstPage() { return m_s.history.refresh(false, true); }

void ShelfWindowHost::renderFirstPage()
{
    m_s.shelf.reload(false);
    // A glide still running from before would carry the strip away from its start again, so it is
    // dropped before the jump to 0. The visible cards are refreshed last, when the strip stands
    // where it will be seen.
    m_s.scroll.clearGlide();
    m_s.scroll.scrollTo(0);
    m_s.cards.refreshVisible();
}

void ShelfWindowHost::orderFront(const QRect& frame, double opacity)
{
    if (!m_window)
        return;
    // The states are asked for on both sides of the mapping: before, so that the window can appear
    // with them, and after, in case they were lost while it was withdrawn.
    applyWindowStates();
    // The answer is kept in the shelf's state, because a focus-out left from the last hide may
    // still arrive after this opening.
    m_s.state.setFocusLeftOver(ShelfWindowMotion::orderFront(m_window, frame, opacity));
    applyWindowStates();
    if (!m_s.empty.takeKeyboard())
        m_s.strip.setFocus();
}

void ShelfWindowHost::animateWindow(const QRect& frame, double opacity, double seconds, const QEasingCurve& curve)
{
    ShelfWindowMotion::animate(m_window, frame, opacity, seconds, curve);
}

int ShelfWindowHost::visibleCardCount() const { return int(m_s.strip.visibleIndexes().size()); }

void ShelfWindowHost::setCardEntries(const QList<CardEntry>& entries)
{
    // With no overlay yet, an empty list has nothing to clear, so none is made for it.
    if (!m_entryOverlay) {
        if (entries.isEmpty())
            return;
        m_entryOverlay = new CardEntryOverlay(&m_s.strip);
    }
    const QList<int> visible = m_s.strip.visibleIndexes();
    QList<std::pair<QWidget*, CardEntry>> cards;
    // Entries and visible cards are paired by position: with five entries and the visible indexes
    // 3, 4 and 5, entry 0 goes to the card at index 3 and the last two entries are dropped. An
    // index without a cell loses its entry too, so the pairs after it do not shift.
    for (int i = 0; i < entries.size() && i < visible.size(); ++i)
        if (ClipCell* cell = m_s.strip.cellForIndex(visible.at(i)))
            cards.append({ static_cast<QWidget*>(cell->card()), entries.at(i) });
    m_entryOverlay->setEntries(cards);
}

void ShelfWindowHost::closeTransients() { m_s.state.close(); }

void ShelfWindowHost::orderOut(const QRect& frame)
{
    m_s.header.logo()->mascot()->reset();
    m_s.empty.mascot()->reset();
    ShelfWindowMotion::orderOut(m_window, frame);
    // A window that went out letting clicks through would still do so at the next opening, so that
    // is undone here.
    acceptMouseEvents();
}

QList<MissingPermission> ShelfWindowHost::missingPermissions() const { return m_s.permissions.missingPermissions(); }

void ShelfWindowHost::fadePermissionButton(double opacity, double seconds)
{
    VelmoButton* button = m_s.header.permissionButton();
    // Opacity alone does not bring back a hidden widget, so the button is shown before it fades.
    if (button->isHidden())
        button->show();
    Motion::fade(button, opacity, seconds);
}

void ShelfWindowHost::hidePermissionButton() { m_s.header.permissionButton()->hide(); }
// The status line gives way to the permission button where the header's layout places them side by side;
// the layout reads the button's visibility whenever it arranges the header.

void ShelfWindowHost::updateStatusVisibility() { }

void ShelfWindowHost::reload() { m_s.shelf.reload(false); }

void ShelfWindowHost::applyDefaultList()
{
    // The query is changed on a copy and set once at the end; fields not named here keep their
    // values.
    ClipQuery query = m_s.history.query();
    query.text.clear();
    SearchBox* searchBox = m_s.header.search().box();
    searchBox->field()->clear();
    searchBox->updateStyle(searchBox->field()->hasFocus());
    query.sourceID.reset();
    query.since.reset();
    query.kind.reset();
    query.codeOnly = false;
    query.snippetsOnly = false;
    query.offset = 0;
    // The preference holds "history", "saved" or the id of a board. "saved" gives savedOnly and no
    // board, "history" gives neither, and another value counts only if a board with that id is
    // found.
    const QString list = m_s.prefs.shelf().defaultList();
    query.savedOnly = list == QLatin1String("saved");
    query.boardID.reset();
    if (list != QLatin1String("history") && list != QLatin1String("saved"))
        for (const Board& board : m_s.history.boards())
            if (board.id == list)
                query.boardID = list; // a pinboard deleted since falls back to the whole history
    m_s.history.setQuery(query);
    // The shelf opens with the box closed (a side shelf keeps it open).
    m_s.header.search().setExpanded(false, false);
}

} // namespace velmo
