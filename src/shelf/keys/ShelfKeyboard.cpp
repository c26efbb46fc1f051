/*
 * Wires the shelf's key handling together and supplies the state it decides by. A press reaches
 * the filter, which asks this object whether the keyboard is taken and, if not, for a fresh
 * ShelfKeyContext to pass to ShelfKeys. Ctrl changes take a second path, from the filter through
 * commandChanged() to the badges and on to the cards. Nothing of the context is kept between
 * presses.
 */
#include "shelf/keys/ShelfKeyboard.h"

#include "app/model/HistoryList.h"
#include "app/prefs/ShortcutPreferences.h"
#include "shelf/ShelfCards.h"
#include "shelf/ShelfPreviewArea.h"
#include "shelf/ShelfState.h"
#include "shelf/keys/ShelfKeyFilter.h"
#include "shelf/strip/DigitBadges.h"
#include "shelf/window/ShelfVisibility.h"
#include "theme/AnchoredPanel.h"
#include "theme/SearchBox.h"

#include <QLineEdit>
#include <algorithm>

namespace velmo {

ShelfKeyboard::ShelfKeyboard(Services services, QObject* parent)
    : QObject(parent)
    , m_s(services)
{
    auto* shortcuts = m_s.shortcuts;
    // The pointer is captured and the binding looked up at each call, so a changed binding works
    // at the next press. The preferences must outlive the keys.
    m_keys = std::make_unique<ShelfKeys>(m_s.scheduler, [shortcuts](ShortcutAction action) {
        return shortcuts ? (*shortcuts)[action] : ShortcutActions::defaultShortcut(action);
    });
    m_badges = new DigitBadges(m_s.scheduler, this);
    connect(m_badges, &DigitBadges::showingChanged, &m_s.cards, &ShelfCards::setBadges);
    // The filter keeps a reference to the keys, so they are made before it.
    m_filter = new ShelfKeyFilter(*m_keys, *this, this);
    m_filter->watch(&m_s.window);
    // The bubble's window does not exist yet at this point; each one is watched when it is made,
    // and watch() ignores a repeat.
    connect(&m_s.preview, &ShelfPreviewArea::bubbleMade, this, [this](QWidget* window) { m_filter->watch(window); });
    connect(m_filter, &ShelfKeyFilter::commandChanged, this, &ShelfKeyboard::commandChanged);
}

ShelfKeyboard::~ShelfKeyboard() = default;

bool ShelfKeyboard::showingBadges() const { return m_badges->showing(); }

bool ShelfKeyboard::keyboardTaken() const
{
    // Editors and popovers are anchored panels; a binding being recorded takes the next key.
    if (AnchoredPanel::openCount() > 0)
        return true;
    // Without preferences nothing can be recorded, so only open panels take the keyboard.
    return m_s.shortcuts && m_s.shortcuts->recording().has_value();
}

ShelfKeyContext ShelfKeyboard::keyContext() const
{
    const QList<Clip>& clips = m_s.history.clips();
    const ShelfSelection& current = m_s.state.selection();
    ShelfKeyContext c;
    // Typing refers to the shelf window alone; editing in the bubble has its own flag.
    c.typing = ShelfKeyFilter::editsText(&m_s.window);
    c.bubbleOpen = m_s.preview.isOpen();
    c.bubbleEditing = m_s.preview.isEditing();
    c.bubbleTextSelected = m_s.preview.textSelected();
    c.bubblePicking = m_s.preview.isPicking();
    c.bubbleFocused = m_s.preview.hasKeyboard();
    c.bubbleButtonFocused = m_s.preview.buttonHasKeyboard();
    c.startButtonFocused = m_s.window.isActiveWindow() && m_s.startButton.hasFocus() && m_s.startButton.isVisible();
    c.searchHasText = !m_s.searchBox.field()->text().isEmpty();
    c.searchExpanded = m_s.searchBox.isExpanded();
    c.layoutEdge = m_s.state.layoutEdge();
    c.selectedCount = int(current.selectedIds.size());
    // An id can be set without yielding a clip from the present list: hasFocus is then true and
    // hasFocusedItem false, and acts on the item are held back.
    c.hasFocus = !current.focusId.isEmpty();
    c.hasFocusedItem = current.focusedClip(clips).has_value();
    c.itemCount = int(clips.size());
    // A query may still name a pinboard that the model no longer lists; that does not count as
    // being on a board.
    if (const auto& board = m_s.history.query().boardID) {
        const QList<Board>& boards = m_s.history.boards();
        c.onBoard = std::any_of(boards.cbegin(), boards.cend(), [&](const Board& b) { return b.id == *board; });
    }
    return c;
}

void ShelfKeyboard::commandChanged(bool down)
{
    // The badges get the state of this moment along with the change, and decide from both whether
    // to show.
    const bool active = m_s.window.isActiveWindow();
    m_badges->commandChanged(down,
        { active, ShelfKeyFilter::editsText(&m_s.window), m_s.visibility.isDismissing(),
            int(m_s.state.selectedIDs().size()) });
}

} // namespace velmo
