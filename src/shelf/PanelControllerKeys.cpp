// The shelf's keyboard: the key monitor on the shelf window, the state the key handling reads, what each
// handled key does, and the Ctrl+digit badges.
#include "shelf/PanelController.h"

#include "app/AppModel.h"
#include "app/ShortcutPreferences.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "shelf/DigitBadges.h"
#include "shelf/ItemPreview.h"
#include "shelf/ShelfHeader.h"
#include "shelf/ShelfKeyFilter.h"
#include "shelf/ShelfKeys.h"
#include "shelf/ShelfSelection.h"
#include "shelf/ShelfTabs.h"
#include "shelf/ShelfVisibility.h"
#include "theme/AnchoredPanel.h"
#include "theme/Motion.h"
#include "theme/SearchBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>

namespace velmo {

namespace {
    constexpr double kBadgeFade = 0.12;
} // namespace

bool PanelController::keyboardTaken() const
{
    // Editors and popovers are anchored panels; a binding being recorded takes the next key.
    if (AnchoredPanel::openCount() > 0)
        return true;
    return m_services.shortcuts && m_services.shortcuts->recording().has_value();
}

ShelfKeyContext PanelController::keyContext() const
{
    const QList<Clip>& clips = m_model.history().clips();
    const ShelfSelection current = selection();
    ShelfKeyContext c;
    c.typing = ShelfKeyFilter::editsText(m_window);
    c.bubbleOpen = m_bubble && m_bubble->isVisible() && !m_bubble->isClosing();
    c.searchHasText = !m_searchBox->field()->text().isEmpty();
    c.searchExpanded = m_searchBox->isExpanded();
    c.layoutEdge = m_layoutEdge;
    c.selectedCount = int(m_selectedIDs.size());
    c.hasFocus = !m_focusID.isEmpty();
    c.hasFocusedItem = current.focusedClip(clips).has_value();
    c.itemCount = int(clips.size());
    if (const auto& board = m_model.history().query().boardID) {
        const QList<Board>& boards = m_model.history().boards();
        c.onBoard = std::any_of(boards.cbegin(), boards.cend(), [&](const Board& b) { return b.id == *board; });
    }
    return c;
}

void PanelController::keysSearchChanged()
{
    if (m_model.history().query().text == m_searchBox->field()->text())
        return;
    m_headerBar->searchChanged();
}

void PanelController::performKey(const ShelfKeyAction& action)
{
    using Command = ShelfKeyAction::Command;
    const QList<Clip> clips = m_model.history().clips();
    const ShelfSelection current = selection();
    const auto closeBubble = [this] {
        if (m_bubble)
            m_bubble->close(true);
    };
    const auto expandSearch = [this] {
        m_headerBar->setSearchExpanded(true);
        m_searchBox->field()->setFocus();
        commandChanged(false); // no badges while typing
        m_searchBox->updateStyle(true);
    };
    switch (action.command) {
    case Command::pass:
    case Command::none:
    // The bubble's editing, its live page and its eyedropper are not offered by the preview yet.
    case Command::stopBubbleEditing:
    case Command::pickAtPointer:
    case Command::stopPicking:
    case Command::nudgePicker:
        break;
    case Command::closeBubble:
    case Command::closePreview:
        closeBubble();
        break;
    case Command::clearSearch:
        m_searchBox->field()->clear();
        keysSearchChanged();
        break;
    case Command::narrowSelection:
        selectOnly(m_focusID, false);
        break;
    case Command::collapseSearch:
        m_collection->setFocus();
        m_headerBar->setSearchExpanded(false);
        m_searchBox->updateStyle(false);
        break;
    case Command::hide:
        hide(true);
        break;
    case Command::openSettings:
        Q_EMIT settingsRequested();
        break;
    case Command::quit:
        QCoreApplication::quit();
        break;
    case Command::pasteInSequence:
        startStack(selectedClips());
        break;
    case Command::selectionMoodboard:
    case Command::boardMoodboard:
    case Command::beep:
        // The moodboard composer is not part of the shelf yet.
        QApplication::beep();
        break;
    case Command::selectAll:
        selectAll();
        break;
    case Command::stepTab:
        m_headerBar->tabs().step(action.step);
        break;
    case Command::open:
        if (auto item = current.focusedClip(clips))
            open(*item);
        break;
    case Command::moveFocus:
        moveFocus(action.step, action.extend);
        break;
    case Command::search:
        closeBubble();
        expandSearch();
        break;
    case Command::showPreview:
        if (auto item = current.focusedClip(clips))
            showPreview(*item, std::nullopt);
        break;
    case Command::copy:
        copy(current.targets(clips), action.plain, action.paste);
        break;
    case Command::toggleSaved:
        toggleSavedSelection();
        break;
    case Command::confirmDelete:
        confirmDelete(selectedClips());
        break;
    case Command::quickPaste:
        if (action.step >= 0 && action.step < clips.size())
            copy({ clips.at(action.step) }, action.plain, true);
        break;
    case Command::typeToSearch: {
        closeBubble();
        expandSearch();
        QLineEdit* field = m_searchBox->field();
        field->setText(field->text() + action.text);
        field->end(false);
        keysSearchChanged();
        break;
    }
    }
}

void PanelController::commandChanged(bool down)
{
    if (!m_badges)
        return;
    const bool active = m_window && m_window->isActiveWindow();
    m_badges->commandChanged(down,
        { active, ShelfKeyFilter::editsText(m_window), m_visibility && m_visibility->isDismissing(),
            int(m_selectedIDs.size()) });
}

void PanelController::setBadges(bool on)
{
    m_showingBadges = on;
    for (int index : m_collection->visibleIndexes()) {
        ClipCell* cell = m_collection->cellForIndex(index);
        CardView* card = cell ? cell->card() : nullptr;
        if (!card || card->showsShortcut() == on)
            continue;
        if (index < 9)
            Motion::crossfade(card, kBadgeFade);
        card->setShowsShortcut(on);
    }
}

} // namespace velmo
