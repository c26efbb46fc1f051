/*
 * Builds the shelf's window and its parts, wires them together and keeps what they show in step
 * with the model. A model change runs reload(), which brings the cards, the selection, the header
 * and the status line up to date from the current clips and query. The parts share one ShelfState
 * (selection, rendered clips, layout edge, paste target) and ask for a hide, a reload or the
 * settings through signals that end here. Construction order matters, because later parts take
 * references to earlier ones. Copying an item closes the shelf and may go on to paste it into the
 * target program.
 */
#include "shelf/ShelfController.h"

#include "app/model/AppModel.h"
#include "app/model/CaptureSwitch.h"
#include "app/model/CopyPaste.h"
#include "app/model/HistoryList.h"
#include "app/model/MessageLine.h"
#include "app/prefs/KeyShortcut.h"
#include "app/prefs/Preferences.h"
#include "app/prefs/ShortcutPreferences.h"
#include "capture/DirectPaste.h"
#include "capture/PasteStack.h"
#include "moodboard/MoodboardEntry.h"
#include "platform/AccessibilityTrust.h"
#include "platform/FutureReply.h"
#include "platform/WindowStates.h"
#include "shelf/ItemPreview.h"
#include "shelf/ShelfCards.h"
#include "shelf/ShelfCommands.h"
#include "shelf/ShelfEmptyState.h"
#include "shelf/ShelfPreviewArea.h"
#include "shelf/ShelfReload.h"
#include "shelf/ShelfState.h"
#include "shelf/drag/ShelfDragArea.h"
#include "shelf/header/ShelfFilters.h"
#include "shelf/header/ShelfHeader.h"
#include "shelf/header/ShelfSearch.h"
#include "shelf/header/ShelfTabs.h"
#include "shelf/header/ShelfToolbar.h"
#include "shelf/keys/ShelfKeyFilter.h"
#include "shelf/keys/ShelfKeyboard.h"
#include "shelf/selection/ShelfSelectionArea.h"
#include "shelf/strip/CardStrip.h"
#include "shelf/strip/ShelfFreshMarker.h"
#include "shelf/strip/ShelfScrollView.h"
#include "shelf/window/ShelfGeometry.h"
#include "theme/LogoView.h"
#include "theme/MascotView.h"
#include "theme/Motion.h"
#include "theme/SearchBox.h"
#include "theme/ShelfSurface.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

namespace velmo {

namespace {
    constexpr int kPanelRevealPages = 40;
    // Length of the slide to a new frame in applyCardSize(), used when the shelf stays on the same
    // axis.
    constexpr double kPanelFrameSeconds = 0.25;
} // namespace

ShelfController::ShelfController(Services services, QObject* parent)
    : Shelf(parent)
    , m_model(services.model)
    , m_services(std::move(services))
{
    // buildParts() dereferences the state, header, scroll view and strip that buildWindow() makes,
    // so these two calls cannot be swapped. The model's signals are connected after the parts
    // exist, since their handlers use them without null checks.
    buildWindow();
    buildParts();
    buildHeader();
    // The content has no layout manager over it: it gets the window's rectangle by hand, here and
    // again whenever the window reports a resize.
    m_content->setGeometry(m_window->rect());
    applyLayout(m_model.prefs().shelf().shelfEdge());

    // X11 cannot keep a window out of screen sharing: the privacy setting is kept by the model and changes
    // nothing here, and nothing claims protection.
    connect(&m_model, &AppModel::changed, this, [this] { reload(false); });
    // Both mascots, the one in the logo and the one in the empty state, get the event, so
    // whichever is on view reacts.
    connect(&m_model, &AppModel::mascotEvent, this, [this](MascotState state) {
        m_header->logo()->mascot()->respond(state);
        m_empty->mascot()->respond(state);
    });
    connect(&m_model.paste(), &CopyPaste::copied, this, &ShelfController::handleCopied);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ShelfController::applicationStateChanged);
    // A change of screens while the shelf shows: its frame follows (a new screen's geometry too).
    auto watchScreen = [this](QScreen* screen) {
        // The controller is the context of these connections, so they end with it; those of an
        // unplugged screen end with the screen object.
        connect(screen, &QScreen::geometryChanged, this, &ShelfController::screensChanged);
        connect(screen, &QScreen::availableGeometryChanged, this, &ShelfController::screensChanged);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    // watchScreen is captured by value: it is a local of the constructor, and a reference to it
    // would dangle by the time a screen is added.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* screen) {
        watchScreen(screen);
        screensChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &ShelfController::screensChanged);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &ShelfController::screensChanged);
    // First fill: without it the cards, counts and status line would wait for the model's next
    // change.
    reload(false);
}

ShelfController::~ShelfController()
{
    // The strip lets go of its card source before the window is taken down. The source itself is a
    // child of this controller and is deleted later, by the QObject destructor.
    if (m_collection)
        m_collection->setDataSource(nullptr);
    // The window is created without a parent, so nothing else deletes it here. The header, the
    // content and the strip go with it.
    delete m_window.data();
}

void ShelfController::buildWindow()
{
    m_window = new ShelfWindow();
    m_content = new ShelfSurface(m_window);
    m_state = new ShelfState(this);

    // The header: toolbar, tabs, search, key guide; wired to the parts once they are built.
    // The header lives in our window, which goes with us: its clock asks only while we live.
    m_header = new ShelfHeader(
        ShelfHeader::Services { m_model.history(), m_model.edits(), m_model.paste(), m_model.line(), m_model.demo(),
            m_model.prefs(), m_services.shortcuts, m_services.trust, nullptr, [this] { return now(); } },
        m_content);

    // The card strip.
    m_scroll = new ShelfScrollView(m_services.scheduler, m_content);
    m_collection = new CardStrip(m_services.scheduler, m_scroll);
    m_window->setWheelTarget(m_scroll);
}

// Makes the working parts in order of need: selection uses the cards, preview uses the selection,
// drag uses the preview, and the commands use them all. Moving one up would dereference a pointer
// that is not set yet. The signals between the parts are connected at the end.
void ShelfController::buildParts()
{
    AppModel& model = m_model;
    Scheduler& scheduler = m_services.scheduler;
    ShelfState& state = *m_state;
    CardStrip& strip = *m_collection;
    m_cards = new ShelfCards(ShelfCards::Services { model.history(), model.demo(), state, m_services.loads, strip,
                                 *m_scroll, m_services.shortcuts, [this] { return now(); } },
        this);
    m_collection->setDataSource(m_cards);
    // The logo answers a press on a card before the selection takes it (connected first, so heard first).
    connect(m_cards, &ShelfCards::clicked, this, [this] { m_header->logo()->mascot()->respond(MascotState::pressed); });
    m_fresh = new ShelfFreshMarker(model.history(), model.demo(), state, scheduler, strip, m_window, this);
    m_empty = new ShelfEmptyState(model.history(), model.captureSwitch(), model.demo(), *m_content, this);
    m_selection = new ShelfSelectionArea(ShelfSelectionArea::Services { model.history(), model.edits(), state,
                                             scheduler, strip, *m_cards, *m_header, *m_content },
        this);
    // Has to come before the keyboard part below, which takes a reference to m_visibility.
    buildVisibility();
    m_preview = new ShelfPreviewArea(
        ShelfPreviewArea::Services { model.history(), model.demo(), state, scheduler, strip, *m_cards, *m_selection,
            *m_window, m_services.makePreview, m_services.opener, m_services.screenPicker },
        this);
    m_drag = new ShelfDragArea(
        ShelfDragArea::Services { model.history(), model.paste(), model.line(), model.demo(), state, scheduler, strip,
            *m_cards, *m_selection, *m_preview, *m_window, m_services.windows, m_services.directPaste, m_services.trust,
            m_services.applicationInfo, m_services.saveChooser, m_services.folderChooser },
        this);
    m_keyboard = new ShelfKeyboard(
        ShelfKeyboard::Services { model.history(), state, scheduler, *m_cards, *m_preview, *m_visibility, *m_window,
            *m_header->search().box(), *m_empty->enableButton(), m_services.shortcuts },
        this);
    // The moodboard is optional: without sources no entry is made, and the commands below receive
    // the pointer as it stands.
    if (m_services.moodboardSources) {
        m_moodboard = new MoodboardEntry(model, *m_services.moodboardSources, scheduler, m_services.trust, this);
        // A callback rather than stored values, so the entry gets the layout edge and paste target
        // of the moment it asks.
        m_moodboard->shelfState = [this] {
            return MoodboardEntry::ShelfState { m_window.data(), m_content, m_state->layoutEdge(),
                m_state->pasteTarget() };
        };
        connect(m_moodboard, &MoodboardEntry::statusChanged, this, [this] { reload(false); });
    }
    // The services are filled by position, so this list must follow the field order of
    // ShelfCommands::Services. The bare `model` among them fills the permissions field.
    m_commands
        = new ShelfCommands(ShelfCommands::Services { model.history(), model.edits(), model.paste(), model.line(),
                                model.shortcuts(), model.reminders(), model, model.demo(), state, scheduler, strip,
                                *m_cards, *m_selection, *m_preview, *m_drag, *m_keyboard, *m_header, *m_content,
                                m_services.shortcuts, m_services.trust, m_services.opener, m_moodboard },
            this);

    // What lives only while the shelf is open shuts when it closes.
    connect(m_state, &ShelfState::closing, m_fresh, &ShelfFreshMarker::hide);
    // Ends the held command key's effect: its release may go to another window once the shelf is
    // closed. The same reset follows when the window loses activity or the selection bar appears.
    connect(m_state, &ShelfState::closing, m_keyboard, [this] { m_keyboard->commandChanged(false); });
    connect(m_state, &ShelfState::closing, m_preview, [this] { m_preview->close(false); });
    connect(m_state, &ShelfState::closing, m_commands, &ShelfCommands::closeMenus);

    // What the window and the parts ask of the shelf as a whole.
    connect(m_window, &ShelfWindow::resized, this, [this] {
        // The content is resized before the layout runs, because card sizes are worked out from
        // the content's size. Until an edge has been laid out, bottom stands in.
        m_content->setGeometry(m_window->rect());
        applyLayout(m_state->layoutEdge().value_or(ShelfEdge::bottom));
    });
    connect(m_window, &ShelfWindow::activeChanged, this, [this](bool active) {
        // applicationStateChanged() relies on this flag: a shelf that has not been active since it
        // was shown is not closed by a loss of focus.
        if (active)
            m_state->setActiveSinceShow(true);
        else
            m_keyboard->commandChanged(false);
    });
    connect(m_collection, &CardStrip::nearEnd, this, [this] {
        if (m_collection->isNearEnd())
            m_model.history().loadMore();
    });
    connect(m_scroll, &ShelfScrollView::userScrolled, m_preview, &ShelfPreviewArea::followCard);
    connect(m_cards, &ShelfCards::refreshing, m_fresh, &ShelfFreshMarker::update);
    connect(m_selection, &ShelfSelectionArea::barAppeared, this, [this] { m_keyboard->commandChanged(false); });
    // Preview and drag hide without giving the focus back; the commands, connected below, pass
    // their own choice along.
    connect(m_preview, &ShelfPreviewArea::hideRequested, this, [this] { hide(false); });
    connect(m_drag, &ShelfDragArea::hideRequested, this, [this] { hide(false); });
    connect(m_drag, &ShelfDragArea::textDropped, this, &Shelf::textDropped);
    connect(m_drag, &ShelfDragArea::filesSaved, this, &Shelf::filesSaved);
    connect(m_commands, &ShelfCommands::hideRequested, this, &ShelfController::hide);
    connect(m_commands, &ShelfCommands::reloadRequested, this, [this] { reload(false); });
    connect(m_commands, &ShelfCommands::settingsRequested, this, &Shelf::settingsRequested);
    connect(m_commands, &ShelfCommands::permissionsCheckRequested, this, [this] { m_visibility->updatePermissions(); });
}

// --- Window states -----------------------------------------------------------------------------------

void ShelfController::applicationStateChanged(Qt::ApplicationState state)
{
    // The news that the program lost the focus may arrive after a new show: only a shelf that has had the
    // focus since it opened was left for another program.
    if (state == Qt::ApplicationActive || !m_window || !m_window->isVisible() || !m_state->activeSinceShow())
        return;
    // Qt tells of a lost focus 0.4 s late, and later still on a busy machine: a shelf shown again within that
    // time took over the focus of the last opening, and the news of its loss may come only now. The window
    // manager tells: it names the shelf active (it gave the shelf the keys), or still the window the shelf opened
    // over (it has not got to the shelf yet).
    if (m_state->focusLeftOver()) {
        // Cleared before the window manager is asked, so the exception serves one notice: the next
        // loss of focus goes straight to the checks below.
        m_state->setFocusLeftOver(false); // the one deferred end there can be
        const FrontApplication::WindowId active = m_services.front.activeWindow();
        if (active == FrontApplication::WindowId(m_window->internalWinId()) || active == m_visibility->previousWindow())
            return;
    }
    // Dragging an item into another program can take the focus away; hiding now would close the
    // shelf in the middle of the drag. The screen picker and the recording of a shortcut are
    // spared for the same kind of reason.
    if (m_drag->draggingOut())
        return;
    if (m_services.screenPicker && m_services.screenPicker->isActive())
        return;
    if (m_services.shortcuts && m_services.shortcuts->recording())
        return;
    // No focus is restored: the user has already gone to another program, and taking the focus
    // back would pull them away from it.
    hide(false);
}

// Runs after a copy, with `paste` telling whether the item should also be pasted. The shelf closes
// in either case; what differs is the mascot's feedback and whether keys are posted.
void ShelfController::handleCopied(bool paste)
{
    // Copied out before hide(), so that whatever closing does to the state cannot change where the
    // paste goes.
    const std::optional<RunningApplication> target = m_state->pasteTarget();
    hide(true);
    const bool trusted = m_services.trust && m_services.trust->isTrusted();
    // All four must hold: the request, the direct paste preference, the trust to post keys and the
    // paste service. With the trust missing, for example, a paste request ends as a plain copy and
    // shows the copied feedback.
    const bool pasting = paste && m_model.paste().directPaste() && trusted && m_services.directPaste;
    Q_EMIT restoreFeedback(pasting ? MascotState::pasting : MascotState::copied);
    if (!pasting)
        return;
    // The reply hangs on the model and captures nothing of the controller, so it can arrive after
    // the shelf is gone.
    AppModel* model = &m_model;
    whenReady(m_services.directPaste->paste(target, 0, Scheduler::Duration(120), [] { return true; }), model,
        [model, target](bool posted) {
            // The paste stack hears of a first paste when the keys were really posted; a failed
            // post leaves it untouched.
            if (posted)
                model->paste().stack().firstPasted(target);
        });
}

// --- Geometry -------------------------------------------------------------------------------------------

void ShelfController::screensChanged()
{
    if (isVisible())
        applyCardSize();
}

// Recomputes the window's frame from the preferred edge, the card scale and the screen the window
// is on. The primary screen stands in when the window has none, and with no screen at all the
// frame stays as it is.
void ShelfController::applyCardSize()
{
    if (!m_window)
        return;
    QScreen* screen = m_window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const ShelfEdge edge = m_model.prefs().shelf().shelfEdge();
    const QRect frame = ShelfGeometry::frame(
        edge, screen->geometry(), screen->availableGeometry(), m_model.prefs().shelf().cardScale());
    // Sliding to the new frame reads well only along the same axis; a turn to another axis jumps.
    const std::optional<ShelfEdge> laidOut = m_state->layoutEdge();
    // Going from the bottom to the top edge slides, as both are horizontal; going from the bottom
    // to a vertical edge jumps. Before the first layout there is no edge to compare, so the frame
    // is set at once.
    const bool animated
        = m_window->isVisible() && laidOut && ShelfEdges::isVertical(*laidOut) == ShelfEdges::isVertical(edge);
    // An unchanged frame takes the other branch, where setting the same rectangle does nothing, so
    // no animation is started for it.
    if (animated && m_window->geometry() != frame)
        Motion::animate(m_window, "geometry", frame, kPanelFrameSeconds);
    else
        m_window->setGeometry(frame);
    // Laid out for the new edge at once, without waiting for the slide; the window's resize signal
    // lays the contents out again as the size changes.
    applyLayout(edge);
}

// Derives card size and margins from the content's present size, so the content must have its new
// geometry before this is called.
void ShelfController::fitCardsToShelf()
{
    const ShelfEdge edge = m_state->layoutEdge().value_or(ShelfEdge::bottom);
    const QSizeF shelf = m_content->size();
    const QSizeF card = ShelfGeometry::cardSize(edge, shelf, m_model.prefs().shelf().cardScale());
    m_collection->setVertical(ShelfEdges::isVertical(edge));
    // Size and insets are passed on when they differ, so a repeated call with the same
    // measurements does not disturb the strip.
    if (m_collection->metrics().itemSize != card)
        m_collection->setItemSize(card);
    const QMarginsF insets = ShelfGeometry::sectionInsets(edge, shelf, card.width());
    if (m_collection->metrics().insets != insets)
        m_collection->setInsets(insets);
    // The cards may have moved or changed size, so the fresh marker has to be looked at again.
    m_fresh->schedule();
}

// --- Reload ---------------------------------------------------------------------------------------------

QDateTime ShelfController::now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

// Brings the whole shelf in line with the model. The order counts: the old focus and scope are
// read first, then the cards are replaced, then the selection is reconciled, and last come the
// header, empty state and status. `shortcutsChanged` forces the cards to update even when the
// clips are the same.
void ShelfController::reload(bool shortcutsChanged)
{
    if (!m_window)
        return;
    const QList<Clip>& clips = m_model.history().clips();
    const ClipQuery& query = m_model.history().query();

    ShelfTabs& tabs = m_header->tabs();
    if (tabs.renderedBoards() != m_model.history().boards() && tabs.boardsChanged())
        tabs.rebuild();

    // Looked up in the clips still rendered, before the cards are updated. If the focused clip was
    // third and has been deleted, its index 2 is still known to reconcile().
    const std::optional<int> oldFocus = ShelfSelection::indexOf(m_state->focusID(), m_state->renderedClips());
    const QString scope = ShelfReload::scopeKey(query);
    const bool sameScope = scope == m_state->renderedScope();
    // Another scope means another list, where the old selection has no place. The three ids are
    // emptied on a copy, so the other fields of the selection survive.
    if (!sameScope) {
        ShelfSelection cleared = m_state->selection();
        cleared.selectedIds.clear();
        cleared.focusId.clear();
        cleared.anchorId.clear();
        m_state->setSelection(cleared);
    }
    // Many model changes leave the clips alone, a new status message for instance; comparing the
    // lists spares the cards an update then.
    if (shortcutsChanged || m_state->renderedClips() != clips)
        m_cards->update(scope, shortcutsChanged, m_window->isVisible());
    m_header->toolbar().rebuildHints();

    // Read afresh, since the steps above may have cleared it or changed it while updating the
    // cards.
    ShelfSelection selection = m_state->selection();
    ShelfReload::reconcile(selection, clips, oldFocus, sameScope);
    m_state->select(selection, false);

    reloadHeader();
    const bool filterActive = query.sourceID.has_value() || query.since.has_value();
    // The strip hidden over an empty list dropped the keyboard; it takes it back with its cards, unless the
    // search field has it.
    const bool stripReturns = m_scroll->isHidden() && !clips.isEmpty();
    // stripReturns has to be worked out before this line, which ends the hidden state it asks
    // about. isHidden() tells of the view's own hiding, not of a closed window around it.
    m_scroll->setVisible(!clips.isEmpty());
    if (stripReturns && m_window->isVisible() && !ShelfKeyFilter::editsText(m_window))
        m_collection->setFocus(Qt::OtherFocusReason);
    // Asked before the update below, which can hide the button and so take its focus away.
    const bool startHadKeyboard = m_empty->enableButton()->hasFocus();
    m_empty->update(filterActive, m_cards->bindingText(ShortcutAction::save));
    // An empty list's start button takes the keyboard when it comes, unless the search field has it; pressed, it
    // leaves the keyboard to the window rather than to the next control in the chain.
    if (m_window->isVisible() && clips.isEmpty() && !ShelfKeyFilter::editsText(m_window) && !m_empty->takeKeyboard()
        && startHadKeyboard)
        m_window->setFocus(Qt::OtherFocusReason);
    m_visibility->updatePermissions();
    reloadStatus();

    m_fresh->schedule();
    // The nearEnd signal's check, made here too: if the strip is still near its end after the new
    // cards, more clips are asked for. A hidden window or an empty list loads nothing.
    if (m_window->isVisible() && !clips.isEmpty() && m_collection->isNearEnd())
        m_model.history().loadMore();
}

void ShelfController::reloadHeader()
{
    const ClipQuery& query = m_model.history().query();
    const ClipCounts& counts = m_model.history().counts();
    ShelfTabs& tabs = m_header->tabs();
    tabs.allButton()->setCount(QString::number(counts.all));
    // The order must match that of the type buttons, as they are paired by index: button 2 gets
    // the image count. The loop's bound of 5 is the length of this array, and fewer buttons simply
    // leave counts unused.
    const int typeCounts[] = { counts.text, counts.links, counts.images, counts.code, counts.files };
    const QList<VelmoButton*>& typeButtons = tabs.typeButtons();
    for (int i = 0; i < typeButtons.size() && i < 5; ++i)
        typeButtons.at(i)->setCount(QString::number(typeCounts[i]));
    tabs.snippetsButton()->setCount(QString::number(counts.snippets));
    // A board without a tab is skipped, and one missing from the counts shows 0.
    for (const Board& board : m_model.history().boards())
        if (VelmoButton* tab = tabs.boardButton(board.id))
            tab->setCount(QString::number(counts.boards.value(board.id, 0)));
    tabs.update();

    VelmoButton* saved = m_header->toolbar().savedButton();
    if (saved->isSelected() != query.savedOnly)
        saved->setSelected(query.savedOnly);
    const QString savedSymbol = query.savedOnly ? QStringLiteral("bookmark.fill") : QStringLiteral("bookmark");
    if (saved->symbol() != savedSymbol)
        saved->setSymbol(savedSymbol);

    SearchBox* searchBox = m_header->search().box();
    const bool typing = qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr;
    if (searchBox->isFocused() != typing)
        searchBox->updateStyle(typing);
    // The hint comes from the current binding, so a changed shortcut shows in the search box at
    // the next reload.
    const QString searchKey = m_cards->bindingText(ShortcutAction::search);
    if (searchBox->shortcutHint() != searchKey)
        searchBox->setShortcutHint(searchKey);
    const bool filterActive = query.sourceID.has_value() || query.since.has_value();
    if (searchBox->filterActive() != filterActive)
        searchBox->setFilterActive(filterActive);
}

// Collects the facts for the status line and lets ShelfReload turn them into text, then sets how
// the mascots rest.
void ShelfController::reloadStatus()
{
    ShelfReload::StatusInput status;
    status.totalCount = m_model.history().totalCount();
    status.capturing = m_model.captureSwitch().capturing();
    status.pausedUntil = m_model.captureSwitch().pausedUntil();
    status.message = m_model.line().message();
    status.demo = m_model.demo();
    status.freshCount
        = ShelfReload::freshCount(m_model.history().clips(), m_model.history().freshCutoff(), m_model.demo());
    // Described from the rendered clips, so reload() updates the cards before it comes here.
    status.filterDescription = m_header->search().filters().description(m_state->renderedClips());
    status.now = now();
    status.locale = m_locale.value_or(QLocale());
    const QString statusText = ShelfReload::statusText(status);
    ThemeLabel* line = m_header->status();
    if (line->text() != statusText) {
        line->setText(statusText);
        line->setToolTip(statusText);
        // A message may take a second line, while the ordinary status stays on one. This is set
        // before place(), which needs it to lay out the header.
        m_header->setStatusMayWrap(!status.message.isEmpty());
        // The line's width (and whether it takes a second line) follows its text.
        m_header->place();
    }

    const MascotState resting = ShelfReload::restingState(
        m_model.demo(), !m_model.missingPermissions().isEmpty(), m_model.captureSwitch().capturing());
    for (MascotView* mascot : { m_header->logo()->mascot(), m_empty->mascot() }) {
        // The reset comes with a change of resting state alone; otherwise each reload could cut
        // short a reaction that is still playing.
        if (mascot->restingState() != resting) {
            mascot->setRestingState(resting);
            mascot->reset();
        }
    }
}

// Opens the shelf on one item: it drops the search and filters, reloads the list, loads on until
// the item is found, then selects it. The later steps wait for the earlier ones' replies, so the
// selection comes after this call has returned.
void ShelfController::reveal(const QString& id)
{
    show(true);
    SearchBox* searchBox = m_header->search().box();
    if (!searchBox->field()->text().isEmpty())
        searchBox->field()->clear();
    searchBox->updateStyle(searchBox->isFocused());
    m_header->search().setExpanded(false);
    // A new query carries no board, source, date or saved filter that could keep the item out of
    // the list. The preferred sort order is put back, as a blank query would lose it.
    ClipQuery fresh;
    fresh.orderByCreated = m_model.prefs().shelf().sortOrder() == Preferences::SortOrder::firstCopied;
    m_model.history().setQuery(fresh);
    whenReady(m_model.history().refresh(false, false), this, [this, id] {
        // The search for the item is capped at kPanelRevealPages. If it is not found, the shelf
        // stays open on the unfiltered list with the selection left alone.
        whenReady(m_model.history().loadUntil(id, kPanelRevealPages), this, [this, id](bool found) {
            if (!found)
                return;
            reload(false);
            // Selecting is put off until the current call has unwound, so that work queued by the
            // reload gets a chance to run before the card is needed.
            m_services.scheduler.after(Scheduler::Duration(0), this, [this, id] { m_selection->selectOnly(id, true); });
        });
    });
}

} // namespace velmo
