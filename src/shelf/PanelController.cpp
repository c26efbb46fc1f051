/*
 * Runs the shelf window: builds its widgets, mirrors the history model into a card strip and
 * carries out what a card asks for. A model change goes to reload(), which brings tabs, cards,
 * selection, counts and texts into line; updateCards() decides whether the strip is refreshed,
 * patched or reloaded. The strip reads m_renderedClips, a copy of the model's list that
 * updateCards() replaces before telling the strip. Selection is kept as ids, so it survives cards
 * that move. Copying comes back through the CopyPaste::copied signal to handleCopied(), which
 * hides the shelf and may paste.
 */
#include "shelf/PanelController.h"

#include "app/AppModel.h"
#include "app/KeyShortcut.h"
#include "app/Preferences.h"
#include "app/ShortcutPreferences.h"
#include "capture/DirectPaste.h"
#include "capture/PasteStack.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "platform/AccessibilityTrust.h"
#include "platform/SettingsStore.h"
#include "platform/WindowStates.h"
#include "shelf/CardListDiff.h"
#include "shelf/DigitBadges.h"
#include "shelf/FreshPlate.h"
#include "shelf/ItemOpening.h"
#include "shelf/ItemPreview.h"
#include "shelf/ShelfGeometry.h"
#include "shelf/ShelfHeader.h"
#include "shelf/ShelfKeys.h"
#include "shelf/ShelfReload.h"
#include "shelf/ShelfScrollView.h"
#include "shelf/ShelfSelection.h"
#include "shelf/VelmoPanel.h"
#include "theme/Colors.h"
#include "theme/LogoView.h"
#include "theme/MascotView.h"
#include "theme/Motion.h"
#include "theme/SearchBox.h"
#include "theme/ShelfSurface.h"
#include "theme/TabStrip.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <cmath>

namespace velmo {

namespace {
    constexpr double kMultiSelectionCrossfade = 0.12;
    constexpr double kPlateFade = 0.3;
    constexpr double kFreshButtonFade = 0.15;
    // The page limit reveal() hands to loadUntil(), so the search for an old item ends even when
    // the id is not in the history.
    constexpr int kRevealPages = 40;
    constexpr double kFrameSeconds = 0.25;

    // Returns -1 for an id that is not in the list; callers must test for it, since clips can
    // leave the history while a card or bubble still refers to them.
    int indexOfId(const QList<Clip>& clips, const QString& id)
    {
        for (int i = 0; i < clips.size(); ++i)
            if (clips.at(i).id == id)
                return i;
        return -1;
    }
} // namespace

PanelController::PanelController(Services services, QObject* parent)
    : Shelf(parent)
    , m_model(services.model)
    , m_services(std::move(services))
{
    buildWindow();
    buildKeyboardAndSelection();
    buildVisibility();
    applyPrivacy();

    // What the menus' rows ask of the other areas of the shelf.
    QPointer<PanelController> self(this);
    menuRequests.startStack = [self](const QList<Clip>& items) {
        if (self)
            self->startStack(items);
    };
    menuRequests.confirmDelete = [self](const QList<Clip>& items) {
        if (self)
            self->confirmDelete(items);
    };
    menuRequests.saveToDisk = [self](const QList<Clip>& items) {
        if (self)
            self->saveToDisk(items);
    };

    connect(&m_model, &AppModel::changed, this, [this] { reload(false); });
    connect(&m_model, &AppModel::mascotEvent, this, [this](MascotState state) {
        m_logo->mascot()->respond(state);
        m_emptyMascot->respond(state);
    });
    connect(&m_model.captureSwitch(), &CaptureSwitch::privacyChanged, this, [this] { applyPrivacy(); });
    connect(&m_model.paste(), &CopyPaste::copied, this, [this](bool paste) { handleCopied(paste); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) { applicationStateChanged(state); });
    // A change of screens while the shelf shows: its frame follows (a new screen's geometry too).
    auto watchScreen = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, &PanelController::screensChanged);
        connect(screen, &QScreen::availableGeometryChanged, this, &PanelController::screensChanged);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    // Screens plugged in later need the same two connections as those present at the start, so the
    // lambda keeps its own copy of watchScreen.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* screen) {
        watchScreen(screen);
        screensChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &PanelController::screensChanged);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &PanelController::screensChanged);
    // Comes last because reload() writes into the widgets made by buildWindow(); it fills the
    // shelf without waiting for the first model change.
    reload(false);
}

PanelController::~PanelController()
{
    if (m_earlierMarkerTask)
        m_services.scheduler.cancel(m_earlierMarkerTask);
    // The strip holds this object as its data source, so it is detached before the window and its
    // child widgets are deleted. Otherwise a strip that asks for cells while it is torn down would
    // call into a half-destroyed controller.
    if (m_collection)
        m_collection->setDataSource(nullptr);
    delete m_window.data();
}

void PanelController::buildWindow()
{
    m_window = new VelmoPanel();
    m_content = new ShelfSurface(m_window);

    // The header: toolbar, tabs, search, key guide (PanelControllerHeader.cpp).
    buildHeader();

    // The card strip.
    m_scroll = new ShelfScrollView(m_services.scheduler, m_content);
    m_collection = new CardStrip(m_services.scheduler, m_scroll);
    m_collection->setDataSource(this);
    m_window->setWheelTarget(m_scroll);
    QPointer<PanelController> self(this);
    m_scroll->onUserScroll = [self] {
        if (self)
            self->previewFollowsCard();
    };
    connect(m_collection, &CardStrip::nearEnd, this, [this] { loadMoreIfNearEnd(); });
    connect(m_scroll, &ShelfScrollView::scrolled, this, [this] { headerScrolled(); });

    m_freshPlate = new FreshPlate(m_collection);
    m_freshPlate->hide();

    // The empty state.
    m_emptyMascot = new MascotView(m_content);
    m_emptyTitle = new ThemeLabel(QString(), ThemeFonts::system(15, QFont::DemiBold), Colors::velmoInk(), m_content);
    m_emptyDetail = new ThemeLabel(QString(), ThemeFonts::system(12), Colors::velmoSecondary(), m_content);
    m_emptyDetail->setWordWrap(true);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyDetail->setAlignment(Qt::AlignCenter);
    m_enableButton = new VelmoButton(
        QStringLiteral("Start Clipboard History"), std::nullopt, VelmoButton::Style::Primary,
        [this] { m_model.captureSwitch().enable(); }, m_content);

    // The selection bar: its area fills it.
    m_selectionBar = new QWidget(m_content);
    m_selectionBar->hide();

    // Layout works from the content's size, so the content takes the window's new rectangle first.
    // Until an edge has been laid out, bottom stands in for it.
    m_window->onResize = [self] {
        if (self) {
            self->m_content->setGeometry(self->m_window->rect());
            self->applyLayout(self->m_layoutEdge.value_or(ShelfEdge::bottom));
        }
    };
    m_window->onActiveChanged = [self](bool active) {
        if (!self)
            return;
        // m_activeSinceShow is the proof of focus that applicationStateChanged() asks for before
        // it hides the shelf.
        if (active)
            self->m_activeSinceShow = true;
        else
            self->commandChanged(false);
    };
    m_content->setGeometry(m_window->rect());
    applyLayout(m_model.prefs().shelf().shelfEdge());
}

// --- Window states -----------------------------------------------------------------------------------

void PanelController::applyWindowStates()
{
    if (!m_window)
        return;
    using State = WindowStates::State;
    // winId() creates the native window if there is none yet, so the states can be requested
    // before the first show.
    m_services.windowStates.apply(
        quintptr(m_window->winId()), { State::above, State::sticky, State::skipTaskbar, State::skipPager });
}

void PanelController::applyPrivacy()
{
    // X11 cannot keep a window out of screen sharing: the setting is kept by the model and changes nothing
    // here, and nothing claims protection.
}

void PanelController::applicationStateChanged(Qt::ApplicationState state)
{
    // The news that the program lost the focus may arrive after a new show: only a shelf that has had the
    // focus since it opened was left for another program.
    if (state == Qt::ApplicationActive || !m_window || !m_window->isVisible() || !m_activeSinceShow)
        return;
    // A drag out of the shelf, a running colour pick and the recording of a shortcut can each take
    // the focus although the user is still working with the shelf. In these cases the loss of
    // focus must not close it.
    if (m_draggingOut)
        return;
    if (m_services.screenPicker && m_services.screenPicker->isActive())
        return;
    if (m_services.shortcuts && m_services.shortcuts->recording())
        return;
    hide(false);
}

void PanelController::handleCopied(bool paste)
{
    // Copied before hide(true), so that whatever hiding does to m_previousApp cannot change where
    // the paste goes.
    const std::optional<RunningApplication> target = m_previousApp;
    hide(true);
    const bool trusted = m_services.trust && m_services.trust->isTrusted();
    // Pasting needs all four: the copy asked for it, the preference is on, accessibility trust is
    // given and a paste service exists. A missing trust service counts as no trust. If one fails,
    // the clip is still on the clipboard and the feedback says copied instead of pasting.
    const bool pasting = paste && m_model.paste().directPaste() && trusted && m_services.directPaste;
    Q_EMIT restoreFeedback(pasting ? MascotState::pasting : MascotState::copied);
    if (!pasting)
        return;
    QPointer<AppModel> model(&m_model);
    // The callback may run after this function has returned, so it holds the target by value and
    // the model through a guarded pointer. It tells the paste stack which application received the
    // first paste.
    m_services.directPaste->paste(
        target, 0, Scheduler::Duration(120), [] { return true; },
        [model, target] {
            if (model)
                model->paste().stack().firstPasted(target);
        },
        [] {});
}

// --- Geometry -------------------------------------------------------------------------------------------

void PanelController::screensChanged()
{
    // A hidden shelf is left alone here; its frame is worked out from the current screens when
    // applyCardSize() next runs.
    if (isVisible())
        applyCardSize();
}

void PanelController::applyCardSize()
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
    const bool animated = m_window->isVisible() && m_layoutEdge
        && ShelfEdges::isVertical(*m_layoutEdge) == ShelfEdges::isVertical(edge);
    if (animated && m_window->geometry() != frame)
        Motion::animate(m_window, "geometry", frame, kFrameSeconds);
    else
        m_window->setGeometry(frame);
    applyLayout(edge);
}

void PanelController::fitCardsToShelf()
{
    if (!m_content || !m_collection)
        return;
    const ShelfEdge edge = m_layoutEdge.value_or(ShelfEdge::bottom);
    const QSizeF shelf = m_content->size();
    const QSizeF card = ShelfGeometry::cardSize(edge, shelf, m_model.prefs().shelf().cardScale());
    m_collection->setVertical(ShelfEdges::isVertical(edge));
    // Size and insets are handed over only when they differ, so repeated layouts with the same
    // result do not disturb the strip. The insets depend on the card's width, which is why the
    // card size is computed first.
    if (m_collection->itemSize() != card)
        m_collection->setItemSize(card);
    const QMarginsF insets = ShelfGeometry::sectionInsets(edge, shelf, card.width());
    if (m_collection->insets() != insets)
        m_collection->setInsets(insets);
    // The marker is placed around card frames, so its update waits for the next scheduler turn,
    // when the new sizes are in the strip. A nonzero task id means one is already waiting: a burst
    // of layouts and reloads shares this field and leads to a single update. The task resets the
    // id before it runs the update, so a later change can queue another.
    if (!m_earlierMarkerTask) {
        QPointer<PanelController> self(this);
        m_earlierMarkerTask = m_services.scheduler.after(Scheduler::Duration(0), [self] {
            if (!self)
                return;
            self->m_earlierMarkerTask = 0;
            self->updateEarlierMarker();
        });
    }
}

// --- Reload ---------------------------------------------------------------------------------------------

QString PanelController::bindingText(ShortcutAction action) const
{
    // Without a shortcuts service the hints show the default keys, so callers always get a text to
    // display.
    if (m_services.shortcuts)
        return (*m_services.shortcuts)[action].display();
    return ShortcutActions::defaultShortcut(action).display();
}

// Cards and the status line take their time from here, so a clock set in m_clock moves them
// together.
QDateTime PanelController::now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

void PanelController::reload(bool shortcutsChanged)
{
    if (!m_window)
        return;
    const QList<Clip>& clips = m_model.history().clips();
    const ClipQuery& query = m_model.history().query();

    // Tabs are rebuilt before the counts are written, because the loop over the boards below looks
    // up a button for each board id.
    if (m_renderedBoards != m_model.history().boards())
        rebuildTabs();

    // The old position must be read from m_renderedClips before updateCards() replaces that list.
    // If the focused card was at index 3 and has been deleted, reconcile() still learns that the
    // focus was at 3; -1 becomes nullopt.
    const int oldFocus = m_focusID.isEmpty() ? -1 : indexOfId(m_renderedClips, m_focusID);
    const QString scope = ShelfReload::scopeKey(query);
    const bool sameScope = scope == m_renderedScope;
    // A selection belongs to one scope. When the query's scope key changes, the ids are dropped
    // rather than carried into a list where they may not appear.
    if (!sameScope) {
        m_selectedIDs.clear();
        m_focusID.clear();
        m_anchorID.clear();
    }
    // The whole clips are compared and not just their ids, so an edited text or changed order
    // redraws the cards too. Changed shortcuts force an update because the cards show the key
    // names.
    if (shortcutsChanged || m_renderedClips != clips)
        updateCards(scope, shortcutsChanged);
    rebuildHints();

    // reconcile() works on a plain copy of the selection fields. The result is written back field
    // by field before applySelection() shows it on the cards.
    ShelfSelection selection { m_selectedIDs, m_focusID, m_anchorID, m_pendingCollapse };
    ShelfReload::reconcile(selection, clips, oldFocus >= 0 ? std::optional<int>(oldFocus) : std::nullopt, sameScope);
    m_selectedIDs = selection.selectedIds;
    m_focusID = selection.focusId;
    m_anchorID = selection.anchorId;
    m_pendingCollapse = selection.pendingCollapse;
    applySelection(false);

    const ClipCounts& counts = m_model.history().counts();
    m_allButton->setCount(QString::number(counts.all));
    // The order here must match the order of m_typeButtons, since the two are paired by index. The
    // limit of 5 is this array's length and keeps a longer button list from reading past it.
    const int typeCounts[] = { counts.text, counts.links, counts.images, counts.code, counts.files };
    for (int i = 0; i < m_typeButtons.size() && i < 5; ++i)
        m_typeButtons.at(i)->setCount(QString::number(typeCounts[i]));
    m_snippetsButton->setCount(QString::number(counts.snippets));
    // A board without a button is skipped, and a board missing from the counts shows 0.
    for (const Board& board : m_model.history().boards())
        if (VelmoButton* tab = m_boardButtons.value(board.id))
            tab->setCount(QString::number(counts.boards.value(board.id, 0)));
    updateTabs();

    if (m_savedButton->isSelected() != query.savedOnly)
        m_savedButton->setSelected(query.savedOnly);
    const QString savedSymbol = query.savedOnly ? QStringLiteral("bookmark.fill") : QStringLiteral("bookmark");
    if (m_savedButton->symbol() != savedSymbol)
        m_savedButton->setSymbol(savedSymbol);
    m_savedButton->setAccessibleDescription(query.savedOnly ? QStringLiteral("true") : QStringLiteral("false"));

    const bool typing = qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr;
    if (m_searchBox->isFocused() != typing)
        m_searchBox->updateStyle(typing);
    const QString searchKey = bindingText(ShortcutAction::search);
    if (m_searchBox->shortcutHint() != searchKey)
        m_searchBox->setShortcutHint(searchKey);
    const bool filterActive = query.sourceID.has_value() || query.since.has_value();
    if (m_searchBox->filterActive() != filterActive)
        m_searchBox->setFilterActive(filterActive);

    const bool empty = clips.isEmpty();
    m_emptyMascot->setVisible(empty);
    m_emptyTitle->setVisible(empty);
    m_emptyDetail->setVisible(empty);
    m_scroll->setVisible(!empty);
    m_enableButton->setVisible(
        ShelfReload::showsEnableButton(query, empty, m_model.captureSwitch().capturing(), m_model.demo()));
    const auto texts = ShelfReload::emptyTexts(query, m_model.history().boards(), m_model.captureSwitch().capturing(),
        filterActive, bindingText(ShortcutAction::save));
    if (m_emptyTitle->text() != texts.title)
        m_emptyTitle->setText(texts.title);
    if (m_emptyDetail->text() != texts.detail)
        m_emptyDetail->setText(texts.detail);

    updatePermissions();

    ShelfReload::StatusInput status;
    status.totalCount = m_model.history().totalCount();
    status.capturing = m_model.captureSwitch().capturing();
    status.pausedUntil = m_model.captureSwitch().pausedUntil();
    status.message = m_model.line().message();
    status.demo = m_model.demo();
    status.freshCount = ShelfReload::freshCount(clips, m_model.history().freshCutoff(), m_model.demo());
    status.filterDescription = filterDescription();
    status.now = now();
    status.locale = m_locale.value_or(QLocale());
    const QString statusText = ShelfReload::statusText(status);
    if (m_status->text() != statusText) {
        m_status->setText(statusText);
        // The tooltip takes shownText(), so it is set only after the label has received its new
        // text.
        m_status->setToolTip(m_status->shownText());
    }

    const MascotState resting = ShelfReload::restingState(
        m_model.demo(), !m_model.missingPermissions().isEmpty(), m_model.captureSwitch().capturing());
    for (MascotView* mascot : { m_logo->mascot(), m_emptyMascot }) {
        // reset() runs only when the resting state really changes, so an ordinary reload does not
        // interrupt what the mascots are showing.
        if (mascot->restingState() != resting) {
            mascot->setRestingState(resting);
            mascot->reset();
        }
    }

    // Uses the same pending task as fitCardsToShelf(), so a reload that also changes the layout
    // still updates the marker once.
    if (!m_earlierMarkerTask) {
        QPointer<PanelController> self(this);
        m_earlierMarkerTask = m_services.scheduler.after(Scheduler::Duration(0), [self] {
            if (!self)
                return;
            self->m_earlierMarkerTask = 0;
            self->updateEarlierMarker();
        });
    }
    // A list that already ends inside the view may not be scrolled at all, so the near-end test is
    // also made here and not just on the strip's signal.
    if (m_window->isVisible() && !clips.isEmpty())
        loadMoreIfNearEnd();
}

// --- List binding ---------------------------------------------------------------------------------------

int PanelController::numberOfItems() const { return int(m_renderedClips.size()); }

CardEnvironment PanelController::cardEnvironment() const
{
    CardEnvironment env;
    env.boards = m_model.history().boards();
    env.demo = m_model.demo();
    env.freshCutoff = m_model.history().freshCutoff();
    env.now = now();
    env.copyKey = bindingText(ShortcutAction::copy);
    env.previewKey = bindingText(ShortcutAction::preview);
    env.saveKey = bindingText(ShortcutAction::save);
    return env;
}

void PanelController::configureCell(ClipCell& cell, int index)
{
    // The strip's index refers to m_renderedClips, not to the model's list, which may already be
    // newer. An index outside the list leaves the cell as it was.
    if (index < 0 || index >= m_renderedClips.size())
        return;
    const Clip& clip = m_renderedClips.at(index);
    cell.configure(clip, index, cardEnvironment(), m_services.loads);
    bind(cell, clip);
}

void PanelController::updateCards(const QString& scope, bool force)
{
    const QList<Clip>& clips = m_model.history().clips();
    const bool visible = m_window && m_window->isVisible();
    // The plan compares ids, old scope with new scope, and whether the shelf shows.
    // m_renderedClips must be replaced before the strip hears of the change, because
    // numberOfItems() and configureCell() answer from it; otherwise a batch would be applied
    // against the old count.
    const CardListDiff::Update update
        = CardListDiff::plan(idsOf(m_renderedClips), m_renderedScope, idsOf(clips), scope, visible, force);
    switch (update.kind) {
    case CardListDiff::Update::Kind::refresh:
        m_renderedClips = clips;
        ++m_bindingStats.refreshes;
        refreshVisibleCards();
        return;
    case CardListDiff::Update::Kind::batch: {
        m_renderedClips = clips;
        ++m_bindingStats.batches;
        m_bindingStats.lastInsertions = int(update.changes.insertions.size());
        m_bindingStats.lastRemovals = int(update.changes.removals.size());
        StripBatch batch;
        batch.deletes = update.changes.removals;
        batch.inserts = update.changes.insertions;
        QPointer<PanelController> self(this);
        m_collection->performBatchUpdates(batch, [self] {
            if (self)
                self->refreshVisibleCards();
        });
        // Cards that stay get their new index and clip at once, without waiting for the batch to
        // end. The callback above repeats this for cards that have come into view by then.
        refreshVisibleCards();
        return;
    }
    case CardListDiff::Update::Kind::reload:
        if (update.crossfade) {
            ++m_bindingStats.crossfades;
            // Started before the data is replaced, so the fade begins from the cards of the old
            // list.
            m_collection->crossfade(CardStrip::kCrossfadeSeconds);
        }
        m_renderedClips = clips;
        m_renderedScope = scope;
        ++m_bindingStats.reloads;
        m_collection->reloadData();
        return;
    }
}

void PanelController::refreshVisibleCards()
{
    updateEarlierMarker();
    // One environment serves the whole pass, so the visible cards share the same time, boards and
    // key names.
    const CardEnvironment env = cardEnvironment();
    for (int index : m_collection->visibleIndexes()) {
        // The strip can still report an index from a longer list, for example 9 when only 5 clips
        // are left; such a cell is skipped.
        if (index < 0 || index >= m_renderedClips.size())
            continue;
        ClipCell* cell = m_collection->cellForIndex(index);
        if (!cell)
            continue;
        const Clip& clip = m_renderedClips.at(index);
        cell->configure(clip, index, env, m_services.loads);
        bind(*cell, clip);
    }
}

void PanelController::bind(ClipCell& cell, const Clip& clip)
{
    CardView* card = cell.card();
    if (!card)
        return;
    card->setShowsShortcut(m_showingBadges);
    const bool focused = !m_focusID.isEmpty() && m_focusID == clip.id;
    if (card->isFocusedCard() != focused)
        card->setFocusedCard(focused);
    // The multi-selection look starts at two cards. A single selected card is drawn as a normal
    // selection, and the crossfade is started before the switch so that the card's old look is its
    // starting point.
    const bool multi = m_selectedIDs.size() >= 2;
    if (card->multiSelecting() != multi) {
        Motion::crossfade(card, kMultiSelectionCrossfade);
        card->setMultiSelecting(multi);
    }
    card->setSelected(m_selectedIDs.contains(clip.id));

    QPointer<PanelController> self(this);
    // The handlers keep the id or clip by value, since m_renderedClips may be replaced before they
    // fire. Binding again overwrites them, so a cell reused for another clip no longer acts on the
    // former one.
    const QString id = clip.id;
    cell.onSelect = [self, id] {
        if (self)
            self->selectOnly(id, false);
    };
    cell.onClick = [self, clip](QMouseEvent* event) {
        if (!self)
            return;
        self->m_logo->mascot()->respond(MascotState::pressed);
        self->handleClick(clip, event);
    };
    cell.onMenu = [self, clip](QWidget* anchor) {
        if (self)
            self->showItemMenu(clip, anchor);
    };
    cell.onCopy = [self, clip] {
        if (self)
            self->copy({ clip }, false, true);
    };
    cell.onSave = [self, clip] {
        if (self)
            self->m_model.edits().toggleSaved(clip);
    };
    card->prepareDrag = [self, clip] {
        if (self)
            self->prepareDrag(clip);
    };
    card->released = [self, id] {
        // Release narrows the selection only if this card is still the one waiting for it. With A,
        // B and C selected and B pending, releasing B leaves just B; if the pending id was cleared
        // or changed in the meantime, the set stays. The id is cleared first so that it takes
        // effect once.
        if (!self || self->m_pendingCollapse != id)
            return;
        self->m_pendingCollapse.clear();
        self->selectOnly(id, false);
    };
    bindDrag(cell, clip);
}

void PanelController::updateEarlierMarker()
{
    const QList<Clip>& clips = m_model.history().clips();
    const int n = ShelfReload::freshCount(clips, m_model.history().freshCutoff(), m_model.demo());
    const ClipQuery& query = m_model.history().query();
    // The fresh cards are taken to be indexes 0 to n-1, which fits just the plain list: no search
    // text, board, saved filter or order by creation. The list must also hold an older card to set
    // them apart from, so 3 fresh out of 3 shows no plate. The equal sizes guard against a strip
    // that has not caught up with the model.
    bool shown = m_window && m_window->isVisible() && n > 0 && n < m_renderedClips.size()
        && m_renderedClips.size() == clips.size() && query.text.isEmpty() && !query.boardID && !query.savedOnly
        && !query.orderByCreated;
    QRectF rect;
    for (int i = 0; shown && i < n; ++i) {
        const std::optional<QRectF> frame = m_collection->frameForIndex(i);
        // One card without a frame cancels the marker, since the plate would otherwise enclose
        // only part of the new cards.
        if (!frame)
            shown = false;
        else
            rect = rect.isNull() ? *frame : rect.united(*frame);
    }
    if (!shown) {
        m_freshPlate->hide();
        if (m_freshButton)
            m_freshButton->hide();
        return;
    }
    // Leaves a margin of 6 around the united frames: cards from x 20 to 220 and 232 to 432 give a
    // plate from 14 to 438.
    rect.adjust(-6, -6, 6, 6);

    // The button is made when a marker is first needed, so code elsewhere has to allow for it
    // being null.
    if (!m_freshButton) {
        QPointer<PanelController> self(this);
        m_freshButton = new VelmoButton(
            QString(), QStringLiteral("checkmark.circle"), VelmoButton::Style::Primary,
            [self] {
                if (self)
                    self->selectFresh();
            },
            m_collection);
        m_freshButton->setFont(ThemeFonts::system(11.5, QFont::DemiBold));
        m_freshButton->setToolTip(QStringLiteral("Select everything copied since you last opened Velmo"));
        m_freshButton->hide();
        m_freshPlate->onHover = [self](bool inside) {
            if (self)
                self->showFreshButton(inside);
        };
    }
    m_freshPlate->setAccessibleName(n == 1
            ? QStringLiteral("1 new item since you last opened Velmo")
            : QString::number(n) + QStringLiteral(" new items since you last opened Velmo"));
    const QString title = n == 1 ? QStringLiteral("Select new item")
                                 : QStringLiteral("Select ") + QString::number(n) + QStringLiteral(" new");
    if (m_freshButton->text() != title)
        m_freshButton->setText(title);
    const int w = int(std::ceil(m_freshButton->sizeHint().width())) + 8;
    // Centred on the plate and starting 1 above its top edge. For the plate from 14 to 438 the
    // centre is 226, so a button 120 wide starts at x 166.
    const QRectF buttonRect(ShelfGeometry::rounded(rect.center().x() - w / 2.0), rect.top() - 1, w, 26);
    m_collection->pinToContent(m_freshPlate, rect, CardStrip::Layer::BelowCards);
    m_collection->pinToContent(m_freshButton, buttonRect, CardStrip::Layer::AboveCards);
    // Read before show(), so the plate fades in only when it appears and not at each later update.
    const bool wasHidden = m_freshPlate->isHidden();
    m_freshPlate->show();
    m_freshPlate->update();
    if (wasHidden)
        Motion::fade(m_freshPlate, 1, kPlateFade);
    // The plate can appear under a pointer that is not moving, so the hover state is worked out
    // here instead of waiting for onHover.
    const QPointF pointer = m_collection->mapToContent(m_collection->mapFromGlobal(QCursor::pos()));
    showFreshButton(rect.contains(pointer));
}

void PanelController::showFreshButton(bool show)
{
    if (!m_freshButton)
        return;
    // The offer to select the new items gives way once two or more cards are selected, even while
    // the pointer is on the plate.
    const bool wanted = show && !m_freshPlate->isHidden() && m_selectedIDs.size() < 2;
    if (wanted == m_freshButton->isVisible())
        return;
    if (wanted) {
        m_freshButton->show();
        m_freshButton->raise();
        Motion::fade(m_freshButton, 1, kFreshButtonFade);
    } else {
        m_freshButton->hide();
    }
}

void PanelController::selectFresh()
{
    const QList<Clip>& clips = m_model.history().clips();
    // Counted again at the click, because the history may have changed since the button got its
    // title. The return on 0 also protects clips.first() from an empty list.
    const int n = ShelfReload::freshCount(clips, m_model.history().freshCutoff(), m_model.demo());
    if (n == 0)
        return;
    m_selectedIDs.clear();
    for (int i = 0; i < n; ++i)
        m_selectedIDs.insert(clips.at(i).id);
    // Focus and anchor go to the first card, so extending the selection with the keyboard starts
    // from the newest item.
    m_focusID = m_anchorID = clips.first().id;
    applySelection(false);
    m_collection->setFocus();
    if (m_freshButton)
        m_freshButton->hide();
}

// --- Data source side -----------------------------------------------------------------------------------

void PanelController::loadMoreIfNearEnd()
{
    if (m_collection->isNearEnd())
        m_model.history().loadMore();
}

void PanelController::reveal(const QString& id)
{
    show(true);
    // The field is emptied before the new query is set, so that a reaction to the cleared text
    // cannot replace that query afterwards.
    if (!m_searchBox->field()->text().isEmpty())
        m_searchBox->field()->clear();
    m_searchBox->updateStyle(m_searchBox->isFocused());
    m_headerBar->setSearchExpanded(false);
    // A default query carries no text, board or saved filter that might hide the item; just the
    // sort order is taken from the preferences.
    ClipQuery fresh;
    fresh.orderByCreated = m_model.prefs().shelf().sortOrder() == Preferences::SortOrder::firstCopied;
    m_model.history().setQuery(fresh);
    QPointer<PanelController> self(this);
    m_model.history().refresh(false, false, [self, id] {
        if (!self)
            return;
        // Runs after the refresh, so paging starts from the new query's list. When the id is not
        // found the shelf stays open with nothing selected.
        self->m_model.history().loadUntil(id, kRevealPages, [self, id](bool found) {
            if (!self || !found)
                return;
            self->reload(false);
            // Selection waits one scheduler turn after reload(), giving the strip time to lay out
            // the newly loaded cards before it is asked to scroll to one.
            self->m_services.scheduler.after(Scheduler::Duration(0), [self, id] {
                if (self)
                    self->selectOnly(id, true);
            });
        });
    });
}

void PanelController::open(const Clip& clip)
{
    if (m_services.opener) {
        const ItemOpening::Result result = ItemOpening(*m_services.opener).open(clip);
        // The shelf hides for a link, file or reveal whether or not the desktop accepted the
        // request. The preview is used when the rules allow no opening or no opener was supplied.
        if (result.action != ItemOpening::Action::preview) {
            hide(false);
            return;
        }
    }
    showPreview(clip, std::nullopt);
}

ItemPreview* PanelController::bubble()
{
    // The bubble is created on first use and kept. Without a factory, or when the factory gives
    // none, the result is null, so callers test it.
    if (!m_bubble && m_services.makePreview) {
        m_bubble = m_services.makePreview();
        if (m_bubble) {
            QPointer<PanelController> self(this);
            connect(m_bubble.get(), &ItemPreview::resignedActive, this, [this] {
                if (m_model.demo() || !m_bubble || m_bubble->isClosing())
                    return;
                QPointer<PanelController> guard(this);
                // When focus passes between two of the program's own windows there can be a moment
                // with no active one. The check is therefore made a turn later, and the bubble and
                // picker are tested again because they may have changed by then.
                m_services.scheduler.after(Scheduler::Duration(0), [guard] {
                    if (!guard || QApplication::activeWindow() || !guard->m_bubble || guard->m_bubble->isClosing())
                        return;
                    if (guard->m_services.screenPicker && guard->m_services.screenPicker->isActive())
                        return;
                    guard->hide(false);
                });
            });
        }
    }
    return m_bubble.get();
}

void PanelController::showPreview(const Clip& clip, std::optional<qreal> plannedOffset)
{
    if (!m_window)
        return;
    const int index = indexOfId(m_model.history().clips(), clip.id);
    if (index < 0)
        return;
    const std::optional<QRectF> frame = m_collection->frameForIndex(index);
    if (!frame)
        return;
    // selectOnly() can move the selection and the strip, so it runs before the scroll position is
    // worked out. It is skipped when the card has the focus already, which leaves a selection of
    // several cards intact.
    if (m_focusID != clip.id)
        selectOnly(clip.id, false);
    std::optional<qreal> planned = plannedOffset;
    // The bubble is anchored where the card will be once scrolling ends, not where it is now. An
    // offset given by the caller wins, then the one scrollIntoView() plans, and the current offset
    // serves when neither exists.
    if (!planned)
        planned = m_collection->scrollIntoView(index);
    if (!planned)
        planned = m_collection->offset();
    const QRectF local = m_collection->mapFromContent(*frame, planned);
    const QRect anchor(m_collection->mapToGlobal(local.topLeft().toPoint()), local.size().toSize());
    if (ItemPreview* preview = bubble())
        preview->show(clip, anchor, m_window);
}

void PanelController::previewFollowsCard()
{
    if (!m_bubble || !m_bubble->isVisible() || m_bubble->isClosing() || !m_window)
        return;
    const std::optional<Clip> shown = m_bubble->clip();
    if (!shown)
        return;
    const int index = indexOfId(m_model.history().clips(), shown->id);
    if (index < 0)
        return;
    const std::optional<QRectF> frame = m_collection->frameForIndex(index);
    if (!frame)
        return;
    const qreal start = m_collection->offset();
    const qreal end = start + m_collection->visibleLength();
    const bool vertical = m_layoutEdge && ShelfEdges::isVertical(*m_layoutEdge);
    const qreal mid = vertical ? frame->center().y() : frame->center().x();
    // The card's middle decides: at offset 0 with a visible length of 800, a middle at 100 is in
    // view on a horizontal shelf. On a vertical one it must lie beyond 128, so the same card
    // closes the bubble.
    const bool inView = vertical ? (mid > start + 128 && mid < end) : (mid > start && mid < end);
    if (!inView) {
        m_bubble->close(true);
        return;
    }
    const QRectF local = m_collection->mapFromContent(*frame);
    m_bubble->follow(QRect(m_collection->mapToGlobal(local.topLeft().toPoint()), local.size().toSize()));
}

void PanelController::copy(const QList<Clip>& clips, bool plain, bool paste)
{
    // The pulse is just feedback for cards that have a cell now. Clips scrolled out of view or
    // gone from the history are skipped in this loop but are still part of the copy below.
    for (const Clip& clip : clips) {
        const int index = indexOfId(m_model.history().clips(), clip.id);
        if (index < 0)
            continue;
        if (ClipCell* cell = m_collection->cellForIndex(index))
            if (CardView* card = cell->card())
                card->pulse();
    }
    m_model.paste().copy(clips, plain, paste);
}

} // namespace velmo
