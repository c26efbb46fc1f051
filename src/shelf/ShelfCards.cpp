/*
 * Maps the rendered list held by ShelfState onto the strip's cells. update() compares that list
 * with the history's, stores the new one in the state and only then tells the strip, which asks
 * back through numberOfItems() and configureCell(). Configuring and selection changes both end in
 * bind(), which puts focus, selection and badges on one card and emits cardBound. Card events go
 * the other way: wire() turns them into signals carrying the item the cell shows at that moment.
 */
#include "shelf/ShelfCards.h"

#include "app/model/HistoryList.h"
#include "app/prefs/KeyShortcut.h"
#include "app/prefs/ShortcutPreferences.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "shelf/ShelfState.h"
#include "shelf/strip/CardListDiff.h"
#include "shelf/strip/ShelfScrollView.h"
#include "theme/Motion.h"

#include <QPointer>

namespace velmo {

namespace {
    // Seconds, like CardStrip::kCrossfadeSeconds, which goes to the same call: 0.12 is 120 ms.
    constexpr double kShelfCardsMultiCrossfade = 0.12;
    constexpr double kShelfCardsBadgeFade = 0.12;
} // namespace

ShelfCards::ShelfCards(Services services, QObject* parent)
    : QObject(parent)
    , m_s(std::move(services))
{
    connect(&m_s.state, &ShelfState::selectionChanged, this, &ShelfCards::showSelection);
    // Cells are wired only through this signal, so the connection must stand before the strip
    // makes its first cell.
    connect(&m_s.strip, &CardStrip::cellMade, this, &ShelfCards::wire);
    // A batch that has settled shows its cards as they are now.
    connect(&m_s.strip, &CardStrip::batchFinished, this, &ShelfCards::refreshVisible);
    // The strip's own focus event reaches assistive technology after it took the keyboard: the focused card
    // is told after that.
    connect(
        &m_s.strip, &CardStrip::keyboardFocusEntered, this,
        [this] {
            // Forgetting the last item makes announceFocus() speak even when the focus is still on
            // it. If the keyboard has left the strip again before this queued call runs,
            // announceFocus() stays silent.
            m_announcedFocus.clear();
            if (ClipCell* cell = cellFor(m_s.state.focusID()); cell && cell->card())
                announceFocus(*cell->card(), m_s.state.focusID());
        },
        Qt::QueuedConnection);
}

void ShelfCards::announceFocus(CardView& card, const QString& id)
{
    // The id is recorded only when the card is really told. A focus that moves from A to B while
    // the search field has the keyboard leaves A recorded, and B is announced once the strip gets
    // the keyboard back.
    if (id == m_announcedFocus || !m_s.strip.hasFocus())
        return;
    m_announcedFocus = id;
    card.announceFocus();
}

void ShelfCards::wire(ClipCell* cell)
{
    // Each event speaks for the item the cell shows when it happens.
    const auto shown = [cell](auto emitFor) {
        // The wrapper takes whatever arguments the signal has and puts the clip in front of them.
        // An event from a cell without a clip is dropped. The clip is a copy, so it stays valid
        // even if a receiver gives the cell another item.
        return [cell, emitFor](auto&&... args) {
            if (const std::optional<Clip> clip = cell->clip())
                emitFor(*clip, args...);
        };
    };
    connect(
        cell, &ClipCell::selectRequested, this, shown([this](const Clip& clip) { Q_EMIT selectRequested(clip.id); }));
    connect(cell, &ClipCell::clicked, this,
        shown([this](const Clip& clip, QMouseEvent* event) { Q_EMIT clicked(clip, event); }));
    connect(cell, &ClipCell::menuRequested, this,
        shown([this](const Clip& clip, QWidget* anchor) { Q_EMIT menuRequested(clip, anchor); }));
    connect(cell, &ClipCell::copyRequested, this, shown([this](const Clip& clip) { Q_EMIT copyRequested(clip); }));
    connect(cell, &ClipCell::saveRequested, this, shown([this](const Clip& clip) { Q_EMIT saveRequested(clip); }));
    // Press and release come from the card inside the cell, and a cell may have none.
    if (CardView* card = cell->card()) {
        connect(card, &CardView::dragPrepared, this, shown([this](const Clip& clip) { Q_EMIT pressed(clip); }));
        connect(card, &CardView::released, this, shown([this](const Clip& clip) { Q_EMIT released(clip.id); }));
    }
}

ShelfCards::~ShelfCards() = default;

QString ShelfCards::bindingText(ShortcutAction action) const
{
    if (m_s.shortcuts)
        return (*m_s.shortcuts)[action].display();
    return ShortcutActions::defaultShortcut(action).display();
}

// Counts the rendered list, not the history's. If the history already has 12 items while 10 are
// rendered, the strip is told 10 until update() runs; otherwise its count would not match the
// batch it is given next.
int ShelfCards::numberOfItems() const { return int(m_s.state.renderedClips().size()); }

CardEnvironment ShelfCards::environment() const
{
    CardEnvironment env;
    env.boards = m_s.history.boards();
    env.demo = m_s.demo;
    env.freshCutoff = m_s.history.freshCutoff();
    env.now = m_s.clock ? m_s.clock() : QDateTime::currentDateTime();
    env.copyKey = bindingText(ShortcutAction::copy);
    env.previewKey = bindingText(ShortcutAction::preview);
    env.saveKey = bindingText(ShortcutAction::save);
    return env;
}

void ShelfCards::configureCell(ClipCell& cell, int index)
{
    const QList<Clip>& rendered = m_s.state.renderedClips();
    // An index outside the rendered list leaves the cell as it is.
    if (index < 0 || index >= rendered.size())
        return;
    const Clip& clip = rendered.at(index);
    cell.configure(clip, index, environment(), m_s.loads);
    bind(cell, clip);
}

void ShelfCards::update(const QString& scope, bool force, bool visible)
{
    const QList<Clip>& clips = m_s.history.clips();
    // The plan sees only the ids and scopes of the two lists, not what the items contain.
    const CardListDiff::Update update = CardListDiff::plan(
        idsOf(m_s.state.renderedClips()), m_s.state.renderedScope(), idsOf(clips), scope, visible, force);
    switch (update.kind) {
    case CardListDiff::Update::Kind::refresh:
        m_s.state.setRendered(clips);
        ++m_stats.refreshes;
        refreshVisible();
        return;
    case CardListDiff::Update::Kind::batch: {
        m_s.state.setRendered(clips);
        ++m_stats.batches;
        m_stats.lastInsertions = int(update.changes.insertions.size());
        m_stats.lastRemovals = int(update.changes.removals.size());
        StripBatch batch;
        batch.deletes = update.changes.removals;
        batch.inserts = update.changes.insertions;
        // The state already holds the new list here, so whatever the strip asks during the batch
        // is answered from it.
        m_s.strip.performBatchUpdates(batch);
        // Cards that stay can have a new index, and configure() takes the index, so they are
        // configured again at once; batchFinished repeats it when the cards have settled.
        refreshVisible();
        return;
    }
    case CardListDiff::Update::Kind::reload:
        if (update.crossfade) {
            ++m_stats.crossfades;
            // The crossfade starts before the state and the strip change, while the old list is
            // still there to fade from.
            Motion::crossfade(&m_s.scroll, CardStrip::kCrossfadeSeconds);
        }
        m_s.state.setRendered(clips, scope);
        ++m_stats.reloads;
        m_s.strip.reloadData();
        return;
    }
}

void ShelfCards::refreshVisible()
{
    Q_EMIT refreshing();
    // Built once per pass, so all cards get the same "now" and the same fresh cutoff.
    const CardEnvironment env = environment();
    const QList<Clip>& rendered = m_s.state.renderedClips();
    for (int index : m_s.strip.laidOutIndexes()) {
        // The strip's layout can be behind the rendered list: with 8 items rendered and indexes 0
        // to 9 laid out, 8 and 9 are skipped.
        if (index < 0 || index >= rendered.size())
            continue;
        ClipCell* cell = m_s.strip.cellForIndex(index);
        if (!cell)
            continue;
        // A copy, because bind() emits cardBound and a receiver could change the rendered list.
        const Clip clip = rendered.at(index);
        cell->configure(clip, index, env, m_s.loads);
        bind(*cell, clip);
    }
}

ClipCell* ShelfCards::cellFor(const QString& id) const
{
    // Null in two cases: the item is not in the rendered list, or the strip has no cell for it
    // now.
    const std::optional<int> index = ShelfSelection::indexOf(id, m_s.state.renderedClips());
    return index ? m_s.strip.cellForIndex(*index) : nullptr;
}

void ShelfCards::bind(ClipCell& cell, const Clip& clip)
{
    CardView* card = cell.card();
    if (!card)
        return;
    card->setShowsShortcut(m_showingBadges);
    const QString& focusID = m_s.state.focusID();
    // An empty focus id means no focus, so it must not match any card.
    const bool focused = !focusID.isEmpty() && focusID == clip.id;
    if (card->isFocusedCard() != focused)
        card->setFocusedCard(focused);
    // Comes after setFocusedCard(), so the card is already the focused one when it is announced.
    if (focused)
        announceFocus(*card, clip.id);
    // One selected card is an ordinary selection; the multi-selection look begins with two.
    const bool multi = m_s.state.selectedIDs().size() >= 2;
    if (card->multiSelecting() != multi) {
        // Fades from the old look, so it must start before setMultiSelecting(). The test above
        // keeps an ordinary refresh from starting a fade.
        Motion::crossfade(card, kShelfCardsMultiCrossfade);
        card->setMultiSelecting(multi);
    }
    card->setSelected(m_s.state.selectedIDs().contains(clip.id));

    Q_EMIT cardBound(cell, clip);
}

void ShelfCards::showSelection(bool scrollTo)
{
    // Without a focus (an empty list) the next focused card is news, even when it is the last one heard.
    if (m_s.state.focusID().isEmpty())
        m_announcedFocus.clear();
    const QList<Clip>& rendered = m_s.state.renderedClips();
    for (int index : m_s.strip.laidOutIndexes()) {
        if (index < 0 || index >= rendered.size())
            continue;
        if (ClipCell* cell = m_s.strip.cellForIndex(index))
            bind(*cell, rendered.at(index));
    }
    const std::optional<int> focus = ShelfSelection::indexOf(m_s.state.focusID(), m_s.history.clips());
    // Stays empty when no scrolling was asked for or the focus is not in the list.
    std::optional<qreal> scrolledTo;
    if (scrollTo && focus)
        scrolledTo = m_s.strip.scrollIntoView(*focus);
    Q_EMIT selectionShown(scrollTo, scrolledTo);
}

void ShelfCards::setBadges(bool on)
{
    // Stored first, since bind() reads it for cards that are configured later.
    m_showingBadges = on;
    for (int index : m_s.strip.laidOutIndexes()) {
        ClipCell* cell = m_s.strip.cellForIndex(index);
        CardView* card = cell ? cell->card() : nullptr;
        if (!card || card->showsShortcut() == on)
            continue;
        // Indexes 0 to 8 fade; index 9 and up switch at once, but still switch, so their flag
        // agrees with the shelf's.
        if (index < 9)
            Motion::crossfade(card, kShelfCardsBadgeFade);
        card->setShowsShortcut(on);
    }
}

} // namespace velmo
