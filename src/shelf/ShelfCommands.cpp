/*
 * Turns what keys, the selection bar, cards, drags and menus ask for into calls on the shelf's
 * parts. The constructor routes their signals to perform(), performSelectionAction() or straight
 * to a shared method such as copy(), so a key and a button for the same thing take the same path.
 * Hiding, reloading, opening the settings and checking permissions are not done here but go out as
 * signals. The menus and the permission panel are made at first use; the menus get this object to
 * call back.
 */
#include "shelf/ShelfCommands.h"

#include "app/model/CopyPaste.h"
#include "app/model/HistoryList.h"
#include "app/model/ItemEdits.h"
#include "app/model/ItemReminders.h"
#include "app/model/MessageLine.h"
#include "app/permissions/PermissionNeeds.h"
#include "app/permissions/VelmoPermission.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "moodboard/MoodboardEntry.h"
#include "platform/AccessibilityTrust.h"
#include "platform/FutureReply.h"
#include "shelf/SequenceStart.h"
#include "shelf/ShelfCards.h"
#include "shelf/ShelfPreviewArea.h"
#include "shelf/ShelfState.h"
#include "shelf/drag/ShelfDragArea.h"
#include "shelf/header/ShelfHeader.h"
#include "shelf/header/ShelfSearch.h"
#include "shelf/header/ShelfTabs.h"
#include "shelf/header/ShelfToolbar.h"
#include "shelf/keys/ShelfKeyFilter.h"
#include "shelf/keys/ShelfKeyboard.h"
#include "shelf/keys/ShelfKeys.h"
#include "shelf/menus/ShelfMenus.h"
#include "shelf/selection/SelectionBar.h"
#include "shelf/selection/ShelfSelectionArea.h"
#include "shelf/strip/CardStrip.h"
#include "theme/AnchoredPanel.h"
#include "theme/MenuPopover.h"
#include "theme/PermissionPanel.h"
#include "theme/SearchBox.h"
#include "theme/VelmoButton.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>

namespace velmo {

ShelfCommands::ShelfCommands(Services services, QObject* parent)
    : QObject(parent)
    , m_s(services)
{
    // These connections have this object as context, so they end with it. The lambdas call menus()
    // only when a request arrives, which keeps the menus unbuilt until then.
    connect(&m_s.keyboard.filter(), &ShelfKeyFilter::actionChosen, this, &ShelfCommands::perform);
    connect(m_s.selection.bar(), &SelectionBar::actionTriggered, this, &ShelfCommands::performSelectionAction);
    connect(&m_s.selection, &ShelfSelectionArea::pasteRequested, this,
        [this](const Clip& clip) { copy({ clip }, false, true); });
    connect(&m_s.selection, &ShelfSelectionArea::createBoardRequested, this,
        [this](const QList<Clip>& pinning, QWidget* anchor) { menus().createBoard(pinning, anchor); });
    connect(&m_s.cards, &ShelfCards::menuRequested, this,
        [this](const Clip& clip, QWidget* anchor) { menus().showItemMenu(clip, m_s.state.selectedIDs(), anchor); });
    // The last argument asks for a paste: a card's copy request does more than fill the clipboard,
    // as do the selection area's and the drag area's paste requests.
    connect(&m_s.cards, &ShelfCards::copyRequested, this, [this](const Clip& clip) { copy({ clip }, false, true); });
    connect(&m_s.cards, &ShelfCards::saveRequested, this, [this](const Clip& clip) { m_s.edits.toggleSaved(clip); });
    connect(&m_s.drag, &ShelfDragArea::pasteRequested, this,
        [this](const QList<Clip>& cards) { copy(cards, false, true); });
}

ShelfCommands::~ShelfCommands() = default;

// --- Keys and the selection bar ---------------------------------------------------------------------------

void ShelfCommands::expandSearch()
{
    // The box opens before its field is given the keyboard, and the focused style is drawn last.
    m_s.header.search().setExpanded(true);
    m_s.header.search().box()->field()->setFocus();
    m_s.keyboard.commandChanged(false); // no badges while typing
    m_s.header.search().box()->updateStyle(true);
}

void ShelfCommands::searchTextChanged()
{
    // A text the query already has starts no new search. perform() can therefore call this after
    // changing the field, even if the change was already handled.
    if (m_s.history.query().text == m_s.header.search().box()->field()->text())
        return;
    m_s.header.search().textChanged();
}

void ShelfCommands::perform(const ShelfKeyAction& action)
{
    using Command = ShelfKeyAction::Command;
    // List and selection are copied before anything runs. A command that changes the query or the
    // selection on its way still acts on what was there when the key was pressed.
    const QList<Clip> clips = m_s.history.clips();
    const ShelfSelection current = m_s.state.selection();
    SearchBox& searchBox = *m_s.header.search().box();
    switch (action.command) {
    case Command::pass:
    case Command::none:
        // Even a key that does nothing here, or is passed on, ends editing in the preview.
        m_s.preview.setEditing(false);
        break;
    case Command::stopBubbleEditing:
        m_s.preview.stopEditing();
        break;
    case Command::pickAtPointer:
        // There may be no bubble by the time the key is handled; the picker commands then do
        // nothing.
        if (ItemPreview* bubble = m_s.preview.bubble())
            bubble->pickAtPointer();
        break;
    case Command::stopPicking:
        if (ItemPreview* bubble = m_s.preview.bubble())
            bubble->setPicking(false);
        break;
    case Command::nudgePicker:
        if (ItemPreview* bubble = m_s.preview.bubble())
            bubble->nudgePicker(action.offset.x(), action.offset.y());
        break;
    case Command::closeBubble:
    case Command::closePreview:
        m_s.preview.close(true);
        break;
    case Command::clearSearch:
        searchBox.field()->clear();
        searchTextChanged();
        break;
    case Command::narrowSelection:
        // Leaves only the focused card selected: of A, B and C with the focus on B, B remains.
        m_s.selection.selectOnly(current.focusId, false);
        break;
    case Command::collapseSearch:
        // The strip takes the keyboard before the box closes, so the focus is not left in a field
        // that is going away.
        m_s.strip.setFocus();
        m_s.header.search().setExpanded(false);
        searchBox.updateStyle(false);
        break;
    case Command::hide:
        Q_EMIT hideRequested(true);
        break;
    case Command::openSettings:
        Q_EMIT settingsRequested();
        break;
    case Command::quit:
        QCoreApplication::quit();
        break;
    case Command::pasteInSequence:
        startStack(m_s.selection.selectedClips());
        break;
    case Command::selectionMoodboard:
        // The moodboard is optional. Without it the key beeps, as the bar's action does.
        if (!m_s.moodboard) {
            QApplication::beep();
            break;
        }
        m_s.moodboard->show(m_s.selection.selectedClips(), std::nullopt,
            m_s.selection.bar()->button(SelectionActions::Action::moodboard));
        break;
    case Command::boardMoodboard:
        // Needs a pinboard as the current list as well as a moodboard; the history and the saved
        // list have no board and beep.
        if (const std::optional<Board> board = currentBoard(); board && m_s.moodboard)
            showBoardAsMoodboard(*board);
        else
            QApplication::beep();
        break;
    case Command::beep:
        QApplication::beep();
        break;
    case Command::selectAll:
        m_s.selection.selectAll();
        break;
    case Command::stepTab:
        m_s.header.tabs().step(action.step);
        break;
    case Command::open:
        // Without a focused item in the list there is nothing to open, and the key has no effect.
        if (auto item = current.focusedClip(clips))
            m_s.preview.open(*item);
        break;
    case Command::moveFocus:
        m_s.selection.moveFocus(action.step, action.extend);
        break;
    case Command::search:
        // The preview closes before the search field asks for the keyboard, so the two do not
        // compete for it.
        m_s.preview.close(true);
        expandSearch();
        break;
    case Command::showPreview:
        if (auto item = current.focusedClip(clips)) {
            m_s.preview.show(*item, std::nullopt);
            // Opened from the keyboard, the bubble takes it: Tab reaches its buttons, the arrows scroll its text.
            m_s.preview.takeKeyboard();
        }
        break;
    case Command::copy:
        copy(current.targets(clips), action.plain, action.paste);
        break;
    case Command::toggleSaved:
        m_s.selection.toggleSaved();
        break;
    case Command::confirmDelete:
        confirmDelete(m_s.selection.selectedClips());
        break;
    case Command::quickPaste:
        // The step is an index counted from 0. With 3 clips, 0 to 2 paste and 3 does nothing,
        // without a beep. It pastes whatever action.paste says.
        if (action.step >= 0 && action.step < clips.size())
            copy({ clips.at(action.step) }, action.plain, true);
        break;
    case Command::typeToSearch: {
        m_s.preview.close(true);
        expandSearch();
        QLineEdit* field = searchBox.field();
        // The typed character is added by hand, because the field did not have the keyboard when
        // the key was pressed. With "in" in the field and the key "v" it becomes "inv", and
        // end(false) puts the cursor behind it with nothing selected.
        field->setText(field->text() + action.text);
        field->end(false);
        searchTextChanged();
        break;
    }
    case Command::itemMenu:
        if (auto item = current.focusedClip(clips)) {
            const std::optional<int> index = ShelfSelection::indexOf(item->id, clips);
            if (index) // the menu hangs from the card: it comes into view first
                m_s.strip.scrollIntoView(*index, false);
            // Looked up only after scrolling, since a card out of view may have no cell. If there
            // is still none, no menu opens.
            ClipCell* cell = index ? m_s.strip.cellForIndex(*index) : nullptr;
            if (cell && cell->card())
                menus().showItemMenu(*item, m_s.state.selectedIDs(), cell->card(), 0);
        }
        break;
    case Command::appMenu:
        // As the button does, but as asked by a key: the menu starts on its first row.
        pressHeaderButton(m_s.header.toolbar().moreButton(), [this] { m_s.header.toolbar().requestMenu(true); });
        break;
    case Command::filters:
        m_s.preview.close(true);
        // The filter button sits in the search box, and pressHeaderButton() refuses a button that
        // is not shown, so the box must be open first.
        expandSearch();
        pressHeaderButton(searchBox.filterButton());
        break;
    case Command::newBoard:
        pressHeaderButton(m_s.header.addBoardButton());
        break;
    case Command::savedOnly:
        pressHeaderButton(m_s.header.toolbar().savedButton());
        break;
    case Command::toggleGuide:
        pressHeaderButton(m_s.header.toolbar().guideButton());
        break;
    case Command::pickScreenColour:
        pressHeaderButton(m_s.header.toolbar().eyedropperButton());
        break;
    }
}

void ShelfCommands::pressHeaderButton(VelmoButton* button, const std::function<void()>& press)
{
    // The key does what the button does; a button the header does not show has nothing to offer.
    if (button && button->isVisibleTo(&m_s.content) && button->isEnabled()) {
        // A given function replaces the click, for keys that need slightly different behaviour
        // from the button.
        if (press)
            press();
        else
            button->click();
    } else
        QApplication::beep();
}

void ShelfCommands::performSelectionAction(SelectionActions::Action action)
{
    // Taken before the switch, so the action works on the selection as it was when the button was
    // pressed.
    const QList<Clip> items = m_s.selection.selectedClips();
    switch (action) {
    case SelectionActions::Action::copy:
    case SelectionActions::Action::plainCopy:
        // Both copy buttons also paste; they differ only in whether the text goes out plain.
        copy(m_s.state.selection().targets(m_s.history.clips()), action == SelectionActions::Action::plainCopy, true);
        break;
    case SelectionActions::Action::save:
        m_s.selection.toggleSaved();
        break;
    case SelectionActions::Action::pin:
        m_s.selection.showPinMenu();
        break;
    case SelectionActions::Action::pasteInSequence:
        startStack(items);
        break;
    case SelectionActions::Action::moodboard:
        if (m_s.moodboard)
            m_s.moodboard->show(items, std::nullopt, m_s.selection.bar()->button(SelectionActions::Action::moodboard));
        else
            QApplication::beep();
        break;
    case SelectionActions::Action::remove:
        confirmDelete(items);
        break;
    }
}

// --- What the menus ask of the shelf ------------------------------------------------------------------------

void ShelfCommands::copy(const QList<Clip>& items, bool plain, bool paste)
{
    // The loop is only the visual answer. An item that is not in the list, or whose card is not
    // laid out, gets no pulse but is still copied below.
    for (const Clip& clip : items) {
        const std::optional<int> index = ShelfSelection::indexOf(clip.id, m_s.history.clips());
        if (!index)
            continue;
        if (ClipCell* cell = m_s.strip.cellForIndex(*index))
            if (CardView* card = cell->card())
                card->pulse();
    }
    m_s.paste.copy(items, plain, paste);
}

void ShelfCommands::showPreview(const Clip& item) { m_s.preview.show(item, std::nullopt); }

void ShelfCommands::setPreviewEditing(bool editing) { m_s.preview.setEditing(editing); }

void ShelfCommands::open(const Clip& item) { m_s.preview.open(item); }

std::optional<Board> ShelfCommands::currentBoard() const
{
    // The id comes from the query and can outlive its board. If no board has it any more, the
    // result is empty, as for a list without a board.
    const auto& id = m_s.history.query().boardID;
    if (!id)
        return std::nullopt;
    for (const Board& board : m_s.history.boards())
        if (board.id == *id)
            return board;
    return std::nullopt;
}

void ShelfCommands::showMoodboard(const QList<Clip>& items)
{
    // Called for the menus, and silent without a moodboard, unlike the key command, which beeps.
    // With no button to start from, the anchor is null.
    if (m_s.moodboard)
        m_s.moodboard->show(items, std::nullopt, nullptr);
}

void ShelfCommands::showBoardAsMoodboard(const Board& board)
{
    if (m_s.moodboard)
        m_s.moodboard->showBoard(board);
}

void ShelfCommands::startStack(const QList<Clip>& items)
{
    // Without the trust service the sequence cannot be checked or started, so nothing happens.
    if (!m_s.trust)
        return;
    const SequenceStart::Start started = SequenceStart::start(m_s.paste, *m_s.trust, items);
    // The shelf stays open until the items are read and the stack is armed; hidden earlier, it
    // would let the user press Ctrl+V before the first item is ready. A stack that does not start
    // never finishes this future.
    whenReady(started.armed, this, [this] { Q_EMIT hideRequested(true); });
    // Fewer than two items end here with nothing shown; a sequence that is starting ends here too
    // and waits for its future.
    if (started.outcome != SequenceStart::Outcome::needsTrust)
        return;
    // The missing permission now names paste in sequence: the shelf shows it, and explains it at the bar's
    // Paste in Sequence button, or at the header's button when the bar is gone.
    Q_EMIT reloadRequested();
    // Sent after the reload and before the anchor is chosen, because the fallback anchor is the
    // permission button itself.
    Q_EMIT permissionsCheckRequested();
    QWidget* anchor = m_s.selection.bar()->button(SelectionActions::Action::pasteInSequence);
    // isVisible() is true only for a button that is really on screen, which the panel needs to
    // hang from.
    if (!anchor || !anchor->isVisible())
        anchor = m_s.header.permissionButton();
    showPermissions(anchor);
}

void ShelfCommands::confirmDelete(const QList<Clip>& items) { m_s.selection.confirmDelete(items); }

void ShelfCommands::saveToDisk(const QList<Clip>& items) { m_s.drag.saveToDisk(items); }

void ShelfCommands::chooseBoard(const Board& board)
{
    // A pinboard made without items is chosen at once: the reload that follows shows its tab, selected.
    m_s.header.tabs().chooseBoard(board);
}

void ShelfCommands::reload() { Q_EMIT reloadRequested(); }

// Sends false, where the hide key and an armed paste stack send true.
void ShelfCommands::hideShelf() { Q_EMIT hideRequested(false); }

QWidget* ShelfCommands::contentView() { return &m_s.content; }

std::optional<QRect> ShelfCommands::cardFrame(const QString& id)
{
    // Empty when the item is not in the history's current list or the strip has no frame for its
    // index.
    const std::optional<int> index = ShelfSelection::indexOf(id, m_s.history.clips());
    if (!index)
        return std::nullopt;
    // The frame comes from the strip's metrics and not from a cell, so the card need not have one.
    const std::optional<QRectF> frame = m_s.strip.metrics().frameForIndex(*index);
    if (!frame)
        return std::nullopt;
    // Two steps: from the strip's scrolled content to the strip, then to the content view. If the
    // first gives x = 200 and the strip sits at x = 40 in the content view, the result is x = 240.
    // Only the position moves; the size is the one rounded here.
    const QRect local = m_s.strip.mapFromContent(*frame).toRect();
    return QRect(m_s.strip.mapTo(&m_s.content, local.topLeft()), local.size());
}

bool ShelfCommands::laidOutAtTop() { return m_s.state.layoutEdge() == ShelfEdge::top; }

QWidget* ShelfCommands::addBoardButton() { return m_s.header.addBoardButton(); }

// --- Menus and panels ------------------------------------------------------------------------------------

ShelfMenus& ShelfCommands::menus()
{
    // Made once and then shared by all callers, with this object as parent, so the menus go when
    // it goes.
    if (!m_menus)
        m_menus = new ShelfMenus({ m_s.history, m_s.edits, m_s.paste, m_s.line, m_s.textShortcuts, m_s.reminders,
                                     m_s.demo, *this, m_s.scheduler, m_s.shortcuts, m_s.trust, m_s.opener },
            this);
    return *m_menus;
}

void ShelfCommands::closeMenus()
{
    // Each part is closed only if it exists. m_menus is tested directly, because menus() would
    // build the menus just to close them.
    if (m_s.moodboard)
        m_s.moodboard->close();
    if (m_menus)
        m_menus->closeAll();
    m_s.header.tabs().overflowMenu().close();
    if (m_permissionPanel && m_permissionPanel->panel()->isOpen())
        m_permissionPanel->panel()->close();
}

// Menus that were never made have no open editor, and asking does not make them.
bool ShelfCommands::menuEditorOpen() const { return m_menus && m_menus->editorOpen(); }

void ShelfCommands::showPermissions(QWidget* anchor)
{
    if (!m_s.trust)
        return;
    // The panel is kept and used again; only its sections are built anew for each opening.
    if (!m_permissionPanel)
        m_permissionPanel = new PermissionPanel(this);
    // What the panel explains is read again each time it opens.
    m_s.trust->reread();
    QList<PermissionPanelSection> sections;
    for (const MissingPermission& missing : m_s.permissions.missingPermissions()) {
        // Two kinds are told apart: clipboard maps to clipboard, and anything else is explained as
        // accessibility.
        const auto kind = missing.kind == MissingPermission::Kind::clipboard ? VelmoPermission::Kind::clipboard
                                                                             : VelmoPermission::Kind::accessibility;
        const VelmoPermission permission(kind);
        // The action runs later, when the loop's permission is gone, so the lambda keeps its own
        // copy. Of the trust it keeps only the pointer, which must stay valid while the panel can
        // be used. The flag before the features is true for accessibility alone.
        sections.append({ permission.title(), permission.symbol(), permission.location(),
            kind == VelmoPermission::Kind::accessibility, missing.features,
            [trust = m_s.trust, permission] { permission.requestAndOpenSettings(*trust); } });
    }
    m_permissionPanel->show(sections, anchor);
}

} // namespace velmo
