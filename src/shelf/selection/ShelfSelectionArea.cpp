#include "shelf/selection/ShelfSelectionArea.h"

#include "app/model/HistoryList.h"
#include "app/model/ItemEdits.h"
#include "cards/ClipCell.h"
#include "shelf/ShelfCards.h"
#include "shelf/ShelfState.h"
#include "shelf/header/ShelfHeader.h"
#include "shelf/selection/SelectionActions.h"
#include "shelf/selection/SelectionBar.h"
#include "shelf/strip/CardStrip.h"
#include "theme/MenuPopover.h"
#include "theme/VelmoButton.h"

#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace velmo {

ShelfSelectionArea::ShelfSelectionArea(Services services, QObject* parent)
    : QObject(parent)
    , m_s(services)
    , m_area(new QWidget(&m_s.content))
    , m_bar(new SelectionBar(m_s.scheduler, m_area))
{
    // The bar lies in its area and shows it only while it shows itself.
    m_area->hide();
    auto* layout = new QVBoxLayout(m_area);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(m_bar);
    // The bar takes the place of the whole middle: the search box, the tabs and the new-pinboard button.
    m_bar->setCenter(m_s.header.center());
    connect(m_bar, &SelectionBar::fadedOut, m_area, &QWidget::hide);
    connect(m_bar, &SelectionBar::deselectRequested, this, [this] {
        if (!m_s.state.focusID().isEmpty())
            selectOnly(m_s.state.focusID(), false);
    });
    connect(&m_s.state, &ShelfState::selectionChanged, this, &ShelfSelectionArea::updateBar);
    // The bar steps aside while cards are dragged out and comes back when the drag ends.
    connect(&m_s.state, &ShelfState::draggingCardsChanged, this, &ShelfSelectionArea::updateBar);
    connect(&m_s.cards, &ShelfCards::selectRequested, this, [this](const QString& id) { selectOnly(id, false); });
    connect(&m_s.cards, &ShelfCards::clicked, this, &ShelfSelectionArea::click);
    connect(&m_s.cards, &ShelfCards::released, this, &ShelfSelectionArea::release);
    placeBar();
}

ShelfSelectionArea::~ShelfSelectionArea() = default;

QList<Clip> ShelfSelectionArea::selectedClips() const
{
    return m_s.state.selection().selectedClips(m_s.history.clips());
}

void ShelfSelectionArea::selectOnly(const QString& id, bool scrollTo)
{
    ShelfSelection s = m_s.state.selection();
    s.selectOnly(id);
    m_s.state.select(s, scrollTo);
    m_s.strip.setFocus();
}

void ShelfSelectionArea::selectAll()
{
    ShelfSelection s = m_s.state.selection();
    if (!s.selectAll(m_s.history.clips()))
        return;
    m_s.state.select(s, false);
}

void ShelfSelectionArea::moveFocus(int delta, bool extend)
{
    ShelfSelection s = m_s.state.selection();
    const auto move = s.moveFocus(delta, extend, m_s.history.clips());
    if (!move)
        return;
    m_s.state.select(s, true);
    if (move->loadMore)
        m_s.history.loadMore();
}

void ShelfSelectionArea::click(const Clip& clip, QMouseEvent* event)
{
    CardClick press;
    if (event) {
        press.secondary = event->button() == Qt::RightButton;
        press.shift = event->modifiers() & Qt::ShiftModifier;
        press.command = event->modifiers() & Qt::ControlModifier;
        press.clickCount = event->type() == QEvent::MouseButtonDblClick ? 2 : 1;
    }
    ShelfSelection s = m_s.state.selection();
    const ShelfSelection::ClickEffect effect = s.click(clip, press, m_s.history.clips());
    m_s.state.setSelection(s);
    switch (effect) {
    case ShelfSelection::ClickEffect::none:
        break;
    case ShelfSelection::ClickEffect::paste:
        Q_EMIT pasteRequested(clip);
        break;
    case ShelfSelection::ClickEffect::pendingCollapse:
        m_s.state.showSelection(false);
        break;
    case ShelfSelection::ClickEffect::selected:
        m_s.state.showSelection(false);
        m_s.strip.setFocus();
        break;
    }
}

void ShelfSelectionArea::release(const QString& id)
{
    if (m_s.state.selection().pendingCollapse != id)
        return;
    ShelfSelection s = m_s.state.selection();
    s.pendingCollapse.clear();
    m_s.state.setSelection(s);
    selectOnly(id, false);
}

void ShelfSelectionArea::updateBar()
{
    const bool wasShown = m_barShown;
    const int count = int(m_s.state.selectedIDs().size());
    if (SelectionActions::barShown(count, m_s.state.draggingCards()))
        m_area->show();
    m_barShown = m_bar->updateBar(count, m_s.state.layoutEdge(), m_s.state.draggingCards());
    // While the bar shows, the status line leaves it the room for its titled row.
    constexpr int kBarMargin = 12;
    m_s.header.setMiddleLeast(m_barShown ? m_bar->rowWidth(false, false) + 2 * kBarMargin : 0);
    placeBar(); // the count's width may have changed
    if (m_barShown && !wasShown)
        Q_EMIT barAppeared();
}

void ShelfSelectionArea::placeBar()
{
    constexpr int kMargin = 12;
    ShelfHeader& header = m_s.header;
    const bool side = header.sideShelf();
    // On a side shelf the bar covers the whole tab row and may reach a little beyond its ends.
    const QRect room = side ? header.middleRoom().adjusted(-4, 0, 4, 0) : header.middleRoom();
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
    if (auto* layout = m_area->layout())
        layout->setContentsMargins(margin, 0, margin, 0);
    const int width = std::min(row + 2 * margin, room.width());
    const int height = std::max(m_bar->sizeHint().height(), 32);
    // Centred on the shelf where the room allows, else as near to the centre as it does.
    const int centred = (m_s.content.width() - width) / 2;
    const int x = std::clamp(centred, room.left(), std::max(room.left(), room.left() + room.width() - width));
    m_area->setGeometry(x, header.selectionBarCentreY() - height / 2, width, height);
}

void ShelfSelectionArea::toggleSaved()
{
    const QList<Clip> items = selectedClips();
    if (const auto saved = SelectionActions::saveTarget(items))
        m_s.edits.setSaved(items, *saved);
}

void ShelfSelectionArea::showPinMenu()
{
    VelmoButton* anchor = m_bar->button(SelectionActions::Action::pin);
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
    // The rows live in our own popover: they never run once we are gone.
    const QList<MenuEntry> rows = SelectionActions::pinMenuRows(
        int(items.size()), m_s.history.boards(), [this, ids](const Board& board) { m_s.edits.pin(ids, board); },
        [this, items, anchor = QPointer<VelmoButton>(anchor)] {
            // The editor opens on a later turn, after this menu has gone.
            QTimer::singleShot(0, this, [this, items, anchor] { Q_EMIT createBoardRequested(items, anchor); });
        });
    m_pinMenu->show(anchor, AnchoredPanel::Edge::Above, std::nullopt, std::nullopt, { rows }, 230);
}

void ShelfSelectionArea::confirmDelete(const QList<Clip>& clips)
{
    // Its rows live in our own popover.
    const auto confirmation = SelectionActions::deleteConfirmation(clips, [this, clips] { m_s.edits.remove(clips); });
    if (!confirmation)
        return;
    if (!m_confirmMenu) {
        m_confirmMenu = new MenuPopover(this);
        m_confirmMenu->setTitleLines(MenuContent::TitleLines::wrap);
    }
    QWidget* anchor = &m_s.strip;
    if (ClipCell* cell = m_s.cards.cellFor(confirmation->cardID))
        anchor = cell->card();
    m_confirmMenu->show(anchor, AnchoredPanel::Edge::Above, confirmation->title, confirmation->detail,
        { confirmation->actions }, confirmation->width, std::nullopt, 0);
}

} // namespace velmo
