/*
 * Maps a list of items to a small set of reused card widgets. Scrolls, resizes and layout changes
 * end in placeCells, which fits m_visible (item index to cell) to the range around m_offset and
 * trades cells with the pool. performBatchUpdates instead rebuilds m_visible for the new list and
 * stores a Batch; while that exists, batchTick moves the cards, paintEvent draws the fading
 * pictures and placeCells does nothing. Whatever changes the layout therefore calls finishBatch
 * first, which drops the batch and places the cells at rest.
 */
#include "shelf/strip/CardStrip.h"

#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "shelf/strip/FrameTicker.h"
#include "theme/Motion.h"
#include "theme/VelmoTheme.h"

#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {
    // Cells are kept this far beyond the visible range, so that shadows at the edges show and a small scroll
    // needs no new cell.
    constexpr qreal kOverscan = 32;

    QRectF lerp(const QRectF& a, const QRectF& b, qreal t)
    {
        return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
            a.height() + (b.height() - a.height()) * t);
    }

    // The size is rounded apart from the position, so equal cards keep equal pixel sizes at any
    // offset: x 10.6 with width 100.4 gives 11 and 100.
    QRect pixelRect(const QRectF& r)
    {
        return QRect(int(std::lround(r.x())), int(std::lround(r.y())), int(std::lround(r.width())),
            int(std::lround(r.height())));
    }
}

// Deletes, inserts and moves claim their places first, then the unnamed items fill the gaps. With
// 4 old and 4 new items, delete 1 and insert 0: the map becomes [-2, -1, -2, -2] with new place 0
// taken, and the fill gives [1, -1, 2, 3].
std::optional<std::vector<int>> StripBatch::oldToNew(int oldCount, int newCount) const
{
    if (oldCount < 0 || newCount < 0)
        return std::nullopt;
    std::vector<int> map(std::size_t(oldCount), -2); // -2: not yet placed
    std::vector<char> taken(std::size_t(newCount), 0);
    for (int i : deletes) {
        if (i < 0 || i >= oldCount || map[std::size_t(i)] != -2)
            return std::nullopt;
        map[std::size_t(i)] = -1;
    }
    for (int i : inserts) {
        if (i < 0 || i >= newCount || taken[std::size_t(i)])
            return std::nullopt;
        taken[std::size_t(i)] = 1;
    }
    for (const auto& [from, to] : moves) {
        // Deletes and inserts are already entered, so this also rejects a move from a deleted
        // index or onto an inserted one.
        if (from < 0 || from >= oldCount || to < 0 || to >= newCount || map[std::size_t(from)] != -2
            || taken[std::size_t(to)])
            return std::nullopt;
        map[std::size_t(from)] = to;
        taken[std::size_t(to)] = 1;
    }
    // The items the batch does not name keep their order and fill the free places in turn.
    int next = 0;
    for (int i = 0; i < oldCount; ++i) {
        if (map[std::size_t(i)] != -2)
            continue;
        while (next < newCount && taken[std::size_t(next)])
            ++next;
        if (next >= newCount)
            return std::nullopt;
        map[std::size_t(i)] = next;
        taken[std::size_t(next)] = 1;
    }
    // Skips places taken by inserts or moves at the end; next must then have run through the whole
    // list. An empty batch for 2 old and 3 new items stops at 2 and yields none.
    while (next < newCount && taken[std::size_t(next)])
        ++next;
    if (next != newCount) // places left over: the counts do not fit the batch
        return std::nullopt;
    return map;
}

struct CardStrip::Batch {
    // A departing cell is in neither m_visible nor the pool while the batch runs, so finishBatch
    // and cellCount find it through this entry.
    struct Slide {
        ClipCell* cell;
        QRectF from;
        QRectF to;
        bool departs; // recycled when the batch ends (moved out of view)
    };
    struct Ghost {
        QPixmap picture;
        QRectF rect; // content coordinates
        ClipCell* cell; // the inserted cell shown at the end; null for a deleted card
    };
    QList<Slide> slides;
    QList<Ghost> ghosts;
    Scheduler::Duration start {};
    // The eased value, not the linear time; batchTick places the slides by it and paintEvent takes
    // the ghosts' opacity from it, which keeps both in step.
    qreal progress = 0;
};

CardStrip::CardStrip(Scheduler& clock, ShelfScrollView* scrollView, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_scroll(scrollView)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_ticker = std::make_unique<FrameTicker>(m_clock, this, [this] { batchTick(); });
    m_hover = std::make_unique<StripHover>(m_clock, *this);
    m_pins = std::make_unique<StripPins>(*this);
    m_cells = std::make_unique<StripCellPool>([this] {
        auto* cell = new ClipCell(this);
        // A new cell needs the current size here, since setItemSize resizes just the cells that
        // exist when it is called.
        cell->card()->resize(pixelRect(QRectF(QPointF(), m_metrics.itemSize)).size());
        cell->card()->installEventFilter(this);
        m_stackDirty = true;
        Q_EMIT cellMade(cell);
        return cell;
    });
    // Done last because document callbacks such as documentScrolled use the pool, the pins and the
    // hover made above.
    if (m_scroll) {
        m_metrics.vertical = m_scroll->vertical();
        m_scroll->setDocument(this);
    }
}

CardStrip::~CardStrip()
{
    // The batch is dropped without finishBatch, so a strip being destroyed neither places cells
    // nor emits batchFinished.
    m_ticker->stop();
    m_batch.reset();
}

// The source is kept as a plain pointer and asked again on later scrolls and batches, so it must
// stay alive while set. Null empties the strip.
void CardStrip::setDataSource(CardStripDataSource* source)
{
    m_source = source;
    reloadData();
}

void CardStrip::setVertical(bool vertical)
{
    if (m_scroll)
        m_scroll->setVertical(vertical); // tells documentAxisChanged
    else
        documentAxisChanged(vertical);
}

void CardStrip::documentAxisChanged(bool vertical)
{
    if (vertical == m_metrics.vertical)
        return;
    finishBatch();
    m_metrics.vertical = vertical;
    // With a scroll view the placing waits for the next documentScrolled; the flag makes that call
    // go through even when the offset is the same, say 0 on both axes.
    m_placeDue = true;
    if (!m_scroll)
        placeCells();
}

void CardStrip::setItemSize(const QSizeF& size)
{
    const QSizeF valid(std::max<qreal>(1, size.width()), std::max<qreal>(1, size.height()));
    if (valid == m_metrics.itemSize)
        return;
    m_metrics.itemSize = valid;
    for (ClipCell* cell : std::as_const(m_visible))
        cell->card()->resize(pixelRect(QRectF(QPointF(), m_metrics.itemSize)).size());
    // Spares are resized too, because placeCells passes a taken cell to configureCell before it
    // gives it a rectangle.
    for (ClipCell* cell : m_cells->spares())
        cell->card()->resize(pixelRect(QRectF(QPointF(), m_metrics.itemSize)).size());
    relayout();
}

void CardStrip::setSpacing(qreal spacing)
{
    spacing = std::max<qreal>(0, spacing);
    if (spacing == m_metrics.spacing)
        return;
    m_metrics.spacing = spacing;
    relayout();
}

void CardStrip::setInsets(const QMarginsF& insets)
{
    if (insets == m_metrics.insets)
        return;
    m_metrics.insets = insets;
    relayout();
}

void CardStrip::relayout()
{
    // The running batch holds rectangles computed from the earlier metrics, so it cannot go on.
    // The cells are placed explicitly below because documentScrolled returns early when the offset
    // has not changed.
    finishBatch();
    if (m_scroll)
        m_scroll->documentLengthChanged();
    placeCells();
}

QList<int> CardStrip::visibleIndexes() const
{
    QList<int> out;
    if (!isVisible() && !m_scroll)
        return out;
    // The bare visible range, without the overscan that placeCells adds, so this can name fewer
    // items than laidOutIndexes.
    const auto [first, last] = m_metrics.rangeFor(m_offset, m_offset + visibleLength());
    for (int i = first; i <= last; ++i)
        out.append(i);
    return out;
}

QList<int> CardStrip::laidOutIndexes() const
{
    QList<int> out = m_visible.keys();
    std::sort(out.begin(), out.end());
    return out;
}

ClipCell* CardStrip::cellForIndex(int index) const { return m_visible.value(index, nullptr); }

QRectF CardStrip::mapFromContent(const QRectF& r, std::optional<qreal> atOffset) const
{
    // At offset 300 a card at content x 320 lies at strip x 20.
    const qreal o = atOffset.value_or(m_offset);
    return m_metrics.vertical ? r.translated(0, -o) : r.translated(-o, 0);
}

// Computed from the layout alone, so an item without a cell has a frame too.
std::optional<QRect> CardStrip::globalFrameForIndex(int index, std::optional<qreal> atOffset) const
{
    const std::optional<QRectF> frame = m_metrics.frameForIndex(index);
    if (!frame)
        return std::nullopt;
    const QRect local = pixelRect(mapFromContent(*frame, atOffset));
    return QRect(mapToGlobal(local.topLeft()), local.size());
}

bool CardStrip::eventFilter(QObject* watched, QEvent* event)
{
    // A card lifts as the pointer enters it: once it has, it goes over its neighbours (and back on leaving).
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        // The filter sees the event before the card does, so the card has not reacted yet; the
        // queued call sorts the cards after it has.
        m_stackDirty = true;
        QMetaObject::invokeMethod(
            this, [this] { restackCards(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

qreal CardStrip::offset() const { return m_offset; }

qreal CardStrip::visibleLength() const { return m_metrics.vertical ? height() : width(); }

qreal CardStrip::documentLength(bool) const { return m_metrics.contentLength(); }

void CardStrip::documentScrolled(qreal offset)
{
    if (offset == m_offset && !m_placeDue && !m_reloading)
        return;
    // During a reload or batch set-up just the offset is taken: m_visible is empty at that moment,
    // and the caller places the cells itself afterwards.
    m_offset = offset;
    if (m_reloading)
        return;
    m_placeDue = false;
    // A scroll during a batch ends it where it is heading.
    finishBatch();
    placeCells();
    m_hover->sync();
    m_hover->settleAfterScroll();
    if (isNearEnd())
        Q_EMIT nearEnd();
}

void CardStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    finishBatch();
    // finishBatch places cells only if a batch was running, but a new length changes the range in
    // any case.
    placeCells();
}

void CardStrip::placeCells()
{
    if (m_batch)
        return;
    // With offset 1000 and a visible length of 800, cells are kept for content 968 to 1832.
    const auto [first, last] = m_metrics.rangeFor(m_offset - kOverscan, m_offset + visibleLength() + kOverscan);
    // Cells that left the range go back before new ones are taken, so the loop below can reuse
    // them.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (it.key() < first || it.key() > last) {
            m_cells->put(it.value());
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = first; i <= last; ++i) {
        ClipCell* cell = m_visible.value(i, nullptr);
        if (!cell) {
            cell = m_cells->take();
            m_visible.insert(i, cell);
            // A cell is filled just when it is taken for an item; cards that stay in range keep
            // their content until reconfigureVisibleCells or a reload.
            if (m_source)
                m_source->configureCell(*cell, i);
            m_stackDirty = true;
        }
        cell->card()->place(pixelRect(mapFromContent(m_metrics.frameAt(i))));
        cell->card()->show();
    }
    m_pins->place();
    restackCards();
}

void CardStrip::reloadData()
{
    finishBatch();
    const int count = m_source ? std::max(0, m_source->numberOfItems()) : 0;
    // Set before the scroll view is told, because documentLength answers from these metrics.
    m_metrics.count = count;
    for (auto it = m_visible.begin(); it != m_visible.end(); ++it)
        m_cells->put(it.value());
    m_visible.clear();
    if (m_scroll) {
        m_reloading = true;
        m_scroll->documentLengthChanged();
        m_reloading = false;
    }
    placeCells();
    m_hover->sync();
    if (isNearEnd())
        Q_EMIT nearEnd();
}

void CardStrip::reconfigureVisibleCells()
{
    // The keys are copied and each is looked up again, so the loop holds even if configureCell
    // changes m_visible.
    const QList<int> indexes = m_visible.keys();
    for (int i : indexes)
        if (ClipCell* cell = m_visible.value(i, nullptr); cell && i < m_metrics.count)
            if (m_source)
                m_source->configureCell(*cell, i);
    m_stackDirty = true;
    restackCards();
}

void CardStrip::performBatchUpdates(const StripBatch& batch)
{
    finishBatch();
    const int oldCount = m_metrics.count;
    const int newCount = m_source ? std::max(0, m_source->numberOfItems()) : 0;
    const std::optional<std::vector<int>> mapping = batch.oldToNew(oldCount, newCount);
    if (!mapping) {
        reloadData();
        Q_EMIT batchFinished();
        return;
    }
    const std::vector<int>& map = *mapping;
    // The inverse of the map, with -1 marking an inserted item: [1, -1, 2, 3] gives [-1, 0, 2, 3].
    std::vector<int> newToOld(std::size_t(newCount), -1);
    for (int i = 0; i < oldCount; ++i)
        if (map[std::size_t(i)] >= 0)
            newToOld[std::size_t(map[std::size_t(i)])] = i;

    // Old frames are taken before the count changes.
    QHash<int, QRectF> oldFrames;
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it)
        oldFrames.insert(it.key(), m_metrics.frameAt(it.key()));

    const bool animate = !VelmoTheme::reduceMotion() && isVisible();
    auto running = std::make_unique<Batch>();
    QHash<int, ClipCell*> before = m_visible;
    m_visible.clear();
    m_metrics.count = newCount;
    if (m_scroll) {
        m_reloading = true;
        m_scroll->documentLengthChanged();
        m_reloading = false;
    }
    // Computed after the scroll view has heard the new length, since that may have moved m_offset.
    const auto [first, last] = m_metrics.rangeFor(m_offset - kOverscan, m_offset + visibleLength() + kOverscan);

    // A surviving cell keeps its content and is just filed under its new index. One whose new
    // place is out of range still slides there, but stays out of m_visible.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        ClipCell* cell = it.value();
        const int to = it.key() < oldCount ? map[std::size_t(it.key())] : -1;
        if (to < 0) {
            // The picture is taken before the cell is given back, as the loop below may take the
            // same cell and fill it for another item.
            if (animate && cell->card()->isVisible())
                running->ghosts.append({ cell->card()->grab(), oldFrames.value(it.key()), nullptr });
            m_cells->put(cell);
            continue;
        }
        const bool inView = to >= first && to <= last;
        if (inView)
            m_visible.insert(to, cell);
        if (animate)
            running->slides.append({ cell, oldFrames.value(it.key()), m_metrics.frameAt(to), !inView });
        else if (!inView)
            m_cells->put(cell);
    }
    for (int i = first; i <= last; ++i) {
        if (m_visible.contains(i))
            continue;
        ClipCell* cell = m_cells->take();
        m_visible.insert(i, cell);
        if (m_source)
            m_source->configureCell(*cell, i);
        m_stackDirty = true;
        if (!animate)
            continue;
        const int from = newToOld[std::size_t(i)];
        if (from >= 0) { // an item that was out of view slides in from its old place
            running->slides.append({ cell, m_metrics.frameAt(from), m_metrics.frameAt(i), false });
        } else { // an inserted card fades in
            cell->card()->place(pixelRect(mapFromContent(m_metrics.frameAt(i))));
            // The real card stays hidden while its picture fades in, which grab can render all the
            // same; placeCells shows the card once the batch has ended.
            cell->card()->hide();
            running->ghosts.append({ cell->card()->grab(), m_metrics.frameAt(i), cell });
        }
    }
    // The batch was not stored in m_batch on this path, so placeCells is free to run.
    if (!animate || (running->slides.isEmpty() && running->ghosts.isEmpty())) {
        placeCells();
        m_hover->sync();
        Q_EMIT batchFinished();
        if (isNearEnd())
            Q_EMIT nearEnd();
        return;
    }
    running->start = m_clock.now();
    m_batch = std::move(running);
    // The first tick runs at once to put the cards at their old places; the ticker's own first
    // tick comes a frame later.
    batchTick();
    m_ticker->start();
    if (isNearEnd())
        Q_EMIT nearEnd();
}

void CardStrip::batchTick()
{
    if (!m_batch) {
        m_ticker->stop();
        return;
    }
    // Milliseconds to seconds: 150 ms into the batch gives 0.15 / 0.3, so t is 0.5 before easing.
    const double elapsed = double((m_clock.now() - m_batch->start).count()) / 1000.0;
    const double t = std::clamp(elapsed / kBatchSeconds, 0.0, 1.0);
    if (t >= 1 || VelmoTheme::reduceMotion()) {
        finishBatch();
        return;
    }
    m_batch->progress = Motion::curve().valueForProgress(t);
    for (const auto& slide : std::as_const(m_batch->slides)) {
        slide.cell->card()->place(pixelRect(mapFromContent(lerp(slide.from, slide.to, m_batch->progress))));
        slide.cell->card()->show();
    }
    update();
}

void CardStrip::finishBatch()
{
    if (!m_batch)
        return;
    // The batch is moved out first: placeCells returns early while m_batch is set, and a nested
    // finishBatch then finds nothing to do. The signal comes last, when a listener can start
    // another batch.
    std::unique_ptr<Batch> done = std::move(m_batch);
    m_ticker->stop();
    for (const auto& slide : std::as_const(done->slides))
        if (slide.departs)
            m_cells->put(slide.cell);
    update();
    placeCells();
    m_hover->sync();
    Q_EMIT batchFinished();
}

void CardStrip::paintEvent(QPaintEvent*)
{
    if (!m_batch || m_batch->ghosts.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The pictures are painted on the strip itself, so the cards, being child widgets, cover them.
    // At progress 0.3 an inserted card is drawn at 0.3 and a deleted one at 0.7. Passing the full
    // source rectangle fits pictures with more pixels than their frame, as on scaled screens.
    for (const auto& ghost : std::as_const(m_batch->ghosts)) {
        p.setOpacity(ghost.cell ? m_batch->progress : 1 - m_batch->progress);
        p.drawPixmap(mapFromContent(ghost.rect), ghost.picture, QRectF(ghost.picture.rect()));
    }
}

void CardStrip::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    Q_EMIT keyboardFocusEntered();
}

// With content 5000 long and 1000 visible this holds from offset 3200 on. Content shorter than the
// visible length plus the paging distance counts as near the end at any offset from 0, an empty
// strip included.
bool CardStrip::isNearEnd() const { return m_offset + visibleLength() >= m_metrics.contentLength() - kPagingDistance; }

std::optional<qreal> CardStrip::scrollIntoView(int index, bool animated)
{
    const std::optional<QRectF> frame = m_metrics.frameForIndex(index);
    if (!frame)
        return std::nullopt;
    const StripMetrics::ScrollMargins margins = m_metrics.scrollMargins();
    // Measured from where a running scroll is heading, so a call made during an animation is not
    // judged by a passing offset.
    const qreal start = m_scroll ? m_scroll->targetOffset() : m_offset;
    const qreal length = visibleLength();
    const qreal fMin = m_metrics.vertical ? frame->top() : frame->left();
    const qreal fMax = m_metrics.vertical ? frame->top() + frame->height() : frame->left() + frame->width();
    qreal x = start;
    if (start > fMin - margins.before)
        x = fMin - margins.before;
    else if (start + length < fMax + margins.after)
        x = fMax + margins.after - length;
    // Keeps x within the scrollable range; content shorter than the view gives 0.
    x = std::min(std::max<qreal>(0, m_metrics.contentLength() - length), std::max<qreal>(0, x));
    // Without a scroll view nothing moves; the caller just gets the offset.
    if (!m_scroll)
        return x;
    m_scroll->clearGlide();
    if (x == start)
        return x;
    if (!animated || VelmoTheme::reduceMotion()) {
        m_scroll->stopAnimation();
        m_scroll->scrollTo(x);
    } else {
        m_scroll->animateTo(x, kScrollIntoViewSeconds);
    }
    return x;
}

// Includes the cells kept in the overscan, in the hash's order rather than by index.
QList<ClipCell*> CardStrip::cellsInView() const { return m_visible.values(); }

void CardStrip::restackCards(bool force)
{
    if (force)
        m_stackDirty = true;
    // Lifted cards (hovered, focused) lie over their neighbours; pinned widgets below or above all cards.
    QList<std::pair<int, ClipCell*>> cells;
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it)
        cells.append({ it.key(), it.value() });
    std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
        const int za = a.second->card()->zLevel(), zb = b.second->card()->zLevel();
        // Equal levels fall back to the index, because the hash yields cells in no fixed order.
        return za != zb ? za < zb : a.first < b.first;
    });
    QList<QWidget*> order = m_pins->widgets(StripPins::Layer::BelowCards);
    for (const auto& c : std::as_const(cells))
        order.append(c.second->card());
    order.append(m_pins->widgets(StripPins::Layer::AboveCards));
    // Skips the raising when the order is as last applied. The pointers in m_stack are just
    // compared, not followed. The dirty flag covers changes the list cannot show.
    if (!m_stackDirty && order == m_stack)
        return;
    m_stackDirty = false;
    m_stack = order;
    // Each raise puts a widget on top, so going from bottom to top leaves the last one uppermost.
    for (QWidget* w : std::as_const(order))
        w->raise();
}

int CardStrip::cellCount() const
{
    int n = int(m_visible.size() + m_cells->spares().size());
    // Departing cells are in neither list above; the cells of fading-in cards are already in
    // m_visible and must not be counted twice.
    if (m_batch)
        for (const auto& s : std::as_const(m_batch->slides))
            if (s.departs)
                ++n;
    return n;
}

} // namespace velmo
