/*
 * Places one lazily made preview bubble beside a card and keeps it there. open() first lets the
 * opener decide and goes on to show() only for items meant for preview. show() focuses the card,
 * works out where scrolling will leave it and anchors the bubble at that spot. Later changes of
 * selection arrive through followFocus(), which either shows the newly focused card or lets
 * followCard() move or close the bubble. Positions come from the strip's metrics, so a clip
 * missing from the history is ignored.
 */
#include "shelf/ShelfPreviewArea.h"

#include "app/model/HistoryList.h"
#include "shelf/ItemOpening.h"
#include "shelf/ItemPreview.h"
#include "shelf/ShelfCards.h"
#include "shelf/ShelfState.h"
#include "shelf/selection/ShelfSelectionArea.h"
#include "shelf/strip/CardStrip.h"

#include <QApplication>

namespace velmo {

ShelfPreviewArea::ShelfPreviewArea(Services services, QObject* parent)
    : QObject(parent)
    , m_s(std::move(services))
{
    connect(&m_s.cards, &ShelfCards::selectionShown, this, &ShelfPreviewArea::followFocus);
}

ShelfPreviewArea::~ShelfPreviewArea() = default;

// A bubble in its closing animation counts as closed, so the calls that ask isOpen() first leave
// it alone.
bool ShelfPreviewArea::isOpen() const { return m_bubble && m_bubble->isVisible() && !m_bubble->isClosing(); }

bool ShelfPreviewArea::isEditing() const { return isOpen() && m_bubble->isEditing() && m_bubble->isActive(); }

bool ShelfPreviewArea::textSelected() const { return isOpen() && m_bubble->textSelected(); }

void ShelfPreviewArea::takeKeyboard()
{
    if (isOpen())
        m_bubble->takeKeyboard();
}

bool ShelfPreviewArea::hasKeyboard() const { return isOpen() && m_bubble->isActive() && !m_bubble->isEditing(); }

bool ShelfPreviewArea::buttonHasKeyboard() const { return hasKeyboard() && m_bubble->buttonHasKeyboard(); }

void ShelfPreviewArea::stopEditing()
{
    if (isOpen())
        m_bubble->stopEditing();
}

void ShelfPreviewArea::setEditing(bool on)
{
    if (isOpen())
        m_bubble->setEditing(on);
}

void ShelfPreviewArea::close(bool animated)
{
    if (m_bubble)
        m_bubble->close(animated);
}

void ShelfPreviewArea::open(const Clip& clip)
{
    if (m_s.opener) {
        const ItemOpening::Result result = ItemOpening(*m_s.opener).open(clip);
        if (result.action != ItemOpening::Action::preview) {
            Q_EMIT hideRequested();
            return;
        }
    }
    show(clip, std::nullopt);
}

ItemPreview* ShelfPreviewArea::bubble()
{
    // Without a maker this returns null, and a maker that returns nothing is asked again at the
    // next call. The connection below is made only along with a new bubble, so it exists once per
    // bubble.
    if (m_bubble || !m_s.makePreview)
        return m_bubble.get();
    m_bubble = m_s.makePreview();
    if (!m_bubble)
        return nullptr;
    connect(m_bubble.get(), &ItemPreview::resignedActive, this, [this] {
        if (m_s.demo || !m_bubble || m_bubble->isClosing())
            return;
        // Checked through the scheduler instead of at once: when the focus moves between two
        // windows of this program, there can be a moment with no active window. The bubble may
        // also have closed meanwhile, so it is tested again.
        m_s.scheduler.after(Scheduler::Duration(0), this, [this] {
            if (QApplication::activeWindow() || !m_bubble || m_bubble->isClosing())
                return;
            // A running colour pick may take the focus away, and the shelf must not hide because
            // of it.
            if (m_s.screenPicker && m_s.screenPicker->isActive())
                return;
            Q_EMIT hideRequested();
        });
    });
    if (QWidget* window = m_bubble->panelWindow())
        Q_EMIT bubbleMade(window);
    return m_bubble.get();
}

void ShelfPreviewArea::show(const Clip& clip, std::optional<qreal> plannedOffset)
{
    const std::optional<int> index = ShelfSelection::indexOf(clip.id, m_s.history.clips());
    if (!index)
        return;
    const std::optional<QRectF> frame = m_s.strip.metrics().frameForIndex(*index);
    if (!frame)
        return;
    if (m_s.state.focusID() != clip.id)
        m_s.selection.selectOnly(clip.id, false);
    // The offset is chosen in order: the caller's planned one, the one scrollIntoView() returns,
    // then the current one. Mapping with it anchors the bubble where the card will rest, not where
    // it is in mid-scroll.
    std::optional<qreal> planned = plannedOffset;
    if (!planned)
        planned = m_s.strip.scrollIntoView(*index);
    if (!planned)
        planned = m_s.strip.offset();
    const QRectF local = m_s.strip.mapFromContent(*frame, planned);
    const QRect anchor(m_s.strip.mapToGlobal(local.topLeft().toPoint()), local.size().toSize());
    if (ItemPreview* preview = bubble())
        preview->show(clip, anchor, &m_s.window);
}

void ShelfPreviewArea::followCard()
{
    if (!isOpen())
        return;
    const std::optional<Clip> shown = m_bubble->clip();
    if (!shown)
        return;
    const std::optional<int> index = ShelfSelection::indexOf(shown->id, m_s.history.clips());
    if (!index)
        return;
    const std::optional<QRectF> frame = m_s.strip.metrics().frameForIndex(*index);
    if (!frame)
        return;
    const qreal start = m_s.strip.offset();
    const qreal end = start + m_s.strip.visibleLength();
    const std::optional<ShelfEdge> edge = m_s.state.layoutEdge();
    const bool vertical = edge && ShelfEdges::isVertical(*edge);
    const qreal mid = vertical ? frame->center().y() : frame->center().x();
    // The card's centre decides, not its edges. With an offset of 1000 and a visible length of
    // 800, a centre at 1100 is in view on a horizontal shelf, but a vertical one needs more than
    // 1128, so there the bubble closes.
    const bool inView = vertical ? (mid > start + 128 && mid < end) : (mid > start && mid < end);
    if (!inView) {
        m_bubble->close(true);
        return;
    }
    const QRectF local = m_s.strip.mapFromContent(*frame);
    m_bubble->follow(QRect(m_s.strip.mapToGlobal(local.topLeft().toPoint()), local.size().toSize()));
}

void ShelfPreviewArea::followFocus(bool scrollTo, std::optional<qreal> scrolledTo)
{
    // An open preview moves to the newly focused card.
    const std::optional<int> focus = ShelfSelection::indexOf(m_s.state.focusID(), m_s.history.clips());
    if (!isOpen() || !focus) {
        followCard();
        return;
    }
    const std::optional<Clip> shown = m_bubble->clip();
    // The bubble already shows the focused card and no scroll is asked for, so moving it is
    // enough. In the other cases show() runs again with the scroll target.
    if (!scrollTo && shown && shown->id == m_s.state.focusID()) {
        followCard();
        return;
    }
    show(m_s.history.clips().at(*focus), scrolledTo);
}

} // namespace velmo
