// The shelf's selection: clicks and keys that change it, how it shows on the cards and the preview, the
// selection bar and its actions, and the key monitor that drives the keyboard.
#include "shelf/PanelController.h"

#include "app/AppModel.h"
#include "app/ShortcutPreferences.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "platform/AccessibilityTrust.h"
#include "shelf/DigitBadges.h"
#include "shelf/ItemPreview.h"
#include "shelf/SelectionActions.h"
#include "shelf/SelectionBar.h"
#include "shelf/SequenceStart.h"
#include "shelf/ShelfHeader.h"
#include "shelf/ShelfKeyFilter.h"
#include "shelf/ShelfKeys.h"
#include "shelf/ShelfScrollView.h"
#include "shelf/ShelfSelection.h"
#include "theme/MenuPopover.h"
#include "theme/TabStrip.h"
#include "theme/VelmoButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace velmo {

void PanelController::buildKeyboardAndSelection()
{
    QPointer<PanelController> self(this);
    auto* shortcuts = m_services.shortcuts;
    m_keys = std::make_unique<ShelfKeys>(m_services.scheduler, [shortcuts](ShortcutAction action) {
        return shortcuts ? (*shortcuts)[action] : ShortcutActions::defaultShortcut(action);
    });
    m_badges = std::make_unique<DigitBadges>(m_services.scheduler);
    m_badges->onShow = [self](bool on) {
        if (self)
            self->setBadges(on);
    };
    m_keyFilter = new ShelfKeyFilter(*m_keys, this);
    m_keyFilter->watch(m_window.data());
    m_keyFilter->keyboardTaken = [self] { return !self || self->keyboardTaken(); };
    m_keyFilter->context = [self] { return self ? self->keyContext() : ShelfKeyContext {}; };
    m_keyFilter->perform = [self](const ShelfKeyAction& action) {
        if (self)
            self->performKey(action);
    };
    m_keyFilter->commandChanged = [self](bool down) {
        if (self)
            self->commandChanged(down);
    };

    // The bar lies in its area and shows it only while it shows itself.
    m_bar = new SelectionBar(m_services.scheduler, m_selectionBar);
    auto* layout = new QVBoxLayout(m_selectionBar);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(m_bar);
    // The bar takes the place of the whole middle: the search box, the tabs and the new-pinboard button.
    m_bar->setCenter(m_headerBar->center());
    m_bar->onHidden = [self] {
        if (self)
            self->m_selectionBar->hide();
    };
    m_bar->onDeselect = [self] {
        if (self && !self->m_focusID.isEmpty())
            self->selectOnly(self->m_focusID, false);
    };
    m_bar->onAction = [self](SelectionActions::Action action) {
        if (!self)
            return;
        const QList<Clip> items = self->selectedClips();
        switch (action) {
        case SelectionActions::Action::copy:
        case SelectionActions::Action::plainCopy:
            self->copy(self->selection().targets(self->m_model.history().clips()),
                action == SelectionActions::Action::plainCopy, true);
            break;
        case SelectionActions::Action::save:
            self->toggleSavedSelection();
            break;
        case SelectionActions::Action::pin:
            self->showPinMenu();
            break;
        case SelectionActions::Action::pasteInSequence:
            self->startStack(items);
            break;
        case SelectionActions::Action::moodboard:
            QApplication::beep(); // the moodboard composer is not part of the shelf yet
            break;
        case SelectionActions::Action::remove:
            self->confirmDelete(items);
            break;
        }
    };
    placeSelectionBar();
}

ShelfSelection PanelController::selection() const
{
    return ShelfSelection { m_selectedIDs, m_focusID, m_anchorID, m_pendingCollapse };
}

void PanelController::setSelection(const ShelfSelection& selection)
{
    m_selectedIDs = selection.selectedIds;
    m_focusID = selection.focusId;
    m_anchorID = selection.anchorId;
    m_pendingCollapse = selection.pendingCollapse;
}

QList<Clip> PanelController::selectedClips() const { return selection().selectedClips(m_model.history().clips()); }

void PanelController::selectOnly(const QString& id, bool scrollTo)
{
    ShelfSelection s = selection();
    s.selectOnly(id);
    setSelection(s);
    applySelection(scrollTo);
    if (m_window)
        m_collection->setFocus();
}

void PanelController::selectAll()
{
    ShelfSelection s = selection();
    if (!s.selectAll(m_model.history().clips()))
        return;
    setSelection(s);
    applySelection(false);
}

void PanelController::moveFocus(int delta, bool extend)
{
    ShelfSelection s = selection();
    const auto move = s.moveFocus(delta, extend, m_model.history().clips());
    if (!move)
        return;
    setSelection(s);
    applySelection(true);
    if (move->loadMore)
        m_model.history().loadMore();
}

void PanelController::handleClick(const Clip& clip, QMouseEvent* event)
{
    CardClick press;
    if (event) {
        press.secondary = event->button() == Qt::RightButton;
        press.shift = event->modifiers() & Qt::ShiftModifier;
        press.command = event->modifiers() & Qt::ControlModifier;
        press.clickCount = event->type() == QEvent::MouseButtonDblClick ? 2 : 1;
    }
    ShelfSelection s = selection();
    const ShelfSelection::ClickEffect effect = s.click(clip, press, m_model.history().clips());
    setSelection(s);
    switch (effect) {
    case ShelfSelection::ClickEffect::none:
        break;
    case ShelfSelection::ClickEffect::paste:
        copy({ clip }, false, true);
        break;
    case ShelfSelection::ClickEffect::pendingCollapse:
        applySelection(false);
        break;
    case ShelfSelection::ClickEffect::selected:
        applySelection(false);
        if (m_window)
            m_collection->setFocus();
        break;
    }
}

void PanelController::applySelection(bool scrollTo)
{
    for (int index : m_collection->visibleIndexes()) {
        if (index < 0 || index >= m_renderedClips.size())
            continue;
        if (ClipCell* cell = m_collection->cellForIndex(index))
            bind(*cell, m_renderedClips.at(index));
    }
    const std::optional<int> focus = ShelfSelection::indexOf(m_focusID, m_model.history().clips());
    std::optional<qreal> scrolledTo;
    if (scrollTo && focus)
        scrolledTo = m_collection->scrollIntoView(*focus);
    updateSelectionBar();
    // An open preview moves to the newly focused card.
    if (!m_bubble || !m_bubble->isVisible() || m_bubble->isClosing() || !focus) {
        previewFollowsCard();
        return;
    }
    const std::optional<Clip> shown = m_bubble->clip();
    if (!scrollTo && shown && shown->id == m_focusID) {
        previewFollowsCard();
        return;
    }
    showPreview(m_model.history().clips().at(*focus), scrolledTo);
}

void PanelController::updateSelectionBar()
{
    if (!m_bar)
        return;
    const bool wasShown = m_selectionBarShown;
    if (SelectionActions::barShown(int(m_selectedIDs.size()), m_draggingCards))
        m_selectionBar->show();
    m_selectionBarShown = m_bar->updateBar(int(m_selectedIDs.size()), m_layoutEdge, m_draggingCards);
    placeSelectionBar(); // the count's width may have changed
    if (m_selectionBarShown && !wasShown)
        commandChanged(false); // no digit badges over a multi-selection
}

void PanelController::placeSelectionBar()
{
    if (!m_bar || !m_headerBar || !m_content)
        return;
    constexpr int kMargin = 12;
    const bool side = m_headerBar->sideShelf();
    // On a side shelf the bar covers the whole tab row and may reach a little beyond its ends.
    const QRect room = side ? m_headerBar->middleRoom().adjusted(-4, 0, 4, 0) : m_headerBar->middleRoom();
    // Titled buttons where the titles fit; else their symbols; else narrower gaps; last the count alone.
    m_bar->setShortCount(false);
    const bool symbols = side || m_bar->rowWidth(false, false) + 2 * kMargin > room.width();
    m_bar->setSymbolsOnly(symbols);
    m_bar->setCompact(m_bar->rowWidth(symbols, false) > room.width());
    if (m_bar->rowWidth(symbols, m_bar->compact()) > room.width())
        m_bar->setShortCount(true);
    const int row = m_bar->rowWidth(symbols, m_bar->compact());
    // The margins give way first where the room is tight.
    const int margin = std::clamp((room.width() - row) / 2, 0, kMargin);
    if (auto* layout = m_selectionBar->layout())
        layout->setContentsMargins(margin, 0, margin, 0);
    const int width = std::min(row + 2 * margin, room.width());
    const int height = std::max(m_bar->sizeHint().height(), 32);
    // Centred on the shelf where the room allows, else as near to the centre as it does.
    const int centred = (m_content->width() - width) / 2;
    const int x = std::clamp(centred, room.left(), std::max(room.left(), room.left() + room.width() - width));
    m_selectionBar->setGeometry(x, m_headerBar->selectionBarCentreY() - height / 2, width, height);
}

void PanelController::toggleSavedSelection()
{
    const QList<Clip> items = selectedClips();
    if (const auto saved = SelectionActions::saveTarget(items))
        m_model.edits().setSaved(items, *saved);
}

void PanelController::showPinMenu()
{
    VelmoButton* anchor = m_bar ? m_bar->button(SelectionActions::Action::pin) : nullptr;
    if (!anchor)
        return;
    if (!m_pinMenu)
        m_pinMenu = new MenuPopover(this);
    AnchoredPanel& panel = m_pinMenu->panel();
    if (panel.isOpen() && !panel.isClosing()) {
        m_pinMenu->close();
        return;
    }
    const QList<Clip> items = selectedClips();
    QStringList ids;
    for (const Clip& item : items)
        ids.append(item.id);
    QPointer<PanelController> self(this);
    const QList<MenuEntry> rows = SelectionActions::pinMenuRows(
        int(items.size()), m_model.history().boards(),
        [self, ids](const Board& board) {
            if (self)
                self->m_model.edits().pin(ids, board);
        },
        [self, items, anchor = QPointer<VelmoButton>(anchor)] {
            // The editor opens on a later turn, after this menu has gone.
            QTimer::singleShot(0, self, [self, items, anchor] {
                if (self)
                    self->createBoard(items, anchor);
            });
        });
    m_pinMenu->show(anchor, AnchoredPanel::Edge::Above, std::nullopt, std::nullopt, { rows }, 230);
}

void PanelController::startStack(const QList<Clip>& clips)
{
    if (!m_services.trust)
        return;
    QPointer<PanelController> self(this);
    SequenceStart::start(m_model, *m_services.trust, clips,
        { [self] {
             if (self)
                 self->reload(false);
         },
            [self] {
                if (!self)
                    return;
                self->updatePermissions();
                // At the bar's Paste in Sequence button, or at the header's button when the bar is gone.
                QWidget* anchor
                    = self->m_bar ? self->m_bar->button(SelectionActions::Action::pasteInSequence) : nullptr;
                if (!anchor || !anchor->isVisible())
                    anchor = self->m_permissionButton;
                self->showPermissions(anchor);
            },
            [self] {
                if (self)
                    self->hide(true);
            } });
}

void PanelController::confirmDelete(const QList<Clip>& clips)
{
    QPointer<PanelController> self(this);
    const auto confirmation = SelectionActions::deleteConfirmation(clips, [self, clips] {
        if (self)
            self->m_model.edits().remove(clips);
    });
    if (!confirmation || !m_window)
        return;
    if (!m_confirmMenu) {
        m_confirmMenu = new MenuPopover(this);
        m_confirmMenu->setTitleLines(MenuContent::TitleLines::wrap);
    }
    QWidget* anchor = m_collection;
    if (const auto index = ShelfSelection::indexOf(confirmation->cardID, m_renderedClips)) {
        if (ClipCell* cell = m_collection->cellForIndex(*index))
            anchor = cell->card();
    }
    m_confirmMenu->show(anchor, AnchoredPanel::Edge::Above, confirmation->title, confirmation->detail,
        { confirmation->actions }, confirmation->width, std::nullopt, 0);
}

} // namespace velmo
