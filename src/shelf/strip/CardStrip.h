#pragma once

#include "platform/Scheduler.h"
#include "shelf/strip/ShelfScrollView.h"
#include "shelf/strip/StripCellPool.h"
#include "shelf/strip/StripHover.h"
#include "shelf/strip/StripMetrics.h"
#include "shelf/strip/StripPins.h"

#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velmo {

class ClipCell;
class FrameTicker;

// Feeds a CardStrip: how many items it shows and how the cell of an item is filled. The strip asks only for
// items it is about to show; a cell handed to configureCell may have shown another item before (it has been
// through ClipCell::prepareForReuse then).
class CardStripDataSource {
public:
    virtual ~CardStripDataSource() = default;
    virtual int numberOfItems() const = 0;
    // Fills (configures and binds) the cell for the item at `index`.
    virtual void configureCell(ClipCell& cell, int index) = 0;
};

// One batch of changes to the strip's list, described against the list before (deletes, move sources) and
// after (inserts, move destinations), as an ordered difference gives them. Items the batch does not name keep
// their order. The data source already answers for the new list when the batch is applied.
struct StripBatch {
    QList<int> deletes; // indexes in the old list
    QList<int> inserts; // indexes in the new list
    QList<std::pair<int, int>> moves; // (old index, new index)

    bool isEmpty() const { return deletes.isEmpty() && inserts.isEmpty() && moves.isEmpty(); }
    int changeCount() const { return int(deletes.size() + inserts.size() + moves.size()); }
    // For every old index, its new index or -1 when deleted; none when the batch does not fit the counts
    // (an index out of range or named twice, or counts that do not add up).
    std::optional<std::vector<int>> oldToNew(int oldCount, int newCount) const;
};

// The shelf's card strip: a virtualised row (or column) of ClipCell cards laid out by index along one axis,
// the scrollable document of a ShelfScrollView. Only cards in view (plus a small spare pool) exist; a card
// scrolled out of view is recycled for the one scrolled in. The strip keeps its own offset, so a history of any
// length fits. It animates batches of inserts, deletes and moves with the shared motion (at once under Reduce
// Motion), scrolls a card into view with margins, asks for more items near its end and keeps the cards' hover
// true to a resting pointer while it scrolls. Coordinates: "content" coordinates run along the whole strip
// from its start; "strip" coordinates are the widget's own. GUI thread.
class CardStrip final : public QWidget, public ScrollDocument {
    Q_OBJECT
public:
    static constexpr double kBatchSeconds = 0.3;
    static constexpr double kCrossfadeSeconds = 0.18;
    static constexpr double kScrollIntoViewSeconds = 0.28;
    // More items are asked for while the far visible edge is within this distance of the end.
    static constexpr qreal kPagingDistance = 800;

    // The strip puts itself into `scrollView` as its document.
    CardStrip(Scheduler& clock, ShelfScrollView* scrollView, QWidget* parent = nullptr);
    ~CardStrip() override;

    void setDataSource(CardStripDataSource* source);

    // Layout. The axis follows the scroll view's; setting it here sets both. Item size is the card's frame
    // (cards scale to it); spacing lies between cards; insets surround the run of cards (left, top, right,
    // bottom in screen terms). Each change lays the strip out again. The count is the data source's at the
    // last reload or batch.
    const StripMetrics& metrics() const { return m_metrics; }
    void setVertical(bool vertical);
    void setItemSize(const QSizeF& size);
    void setSpacing(qreal spacing);
    void setInsets(const QMarginsF& insets);

    // The items whose frames intersect the visible range, in order.
    QList<int> visibleIndexes() const;
    // The items that have a cell now, in order: those in view and those just beyond its edges (kept so that a
    // small scroll needs no new cell). What a card shows (focus, selection) must be set on all of them: a
    // scroll brings these in without configuring them again.
    QList<int> laidOutIndexes() const;
    // The cell showing an item, or null when that item has no cell (see laidOutIndexes).
    ClipCell* cellForIndex(int index) const;
    // Content rectangle -> strip coordinates for the offset now or a planned one.
    QRectF mapFromContent(const QRectF& contentRect, std::optional<qreal> atOffset = std::nullopt) const;
    // An item's frame in global (screen) coordinates for the offset now or a planned one (where an open preview
    // is to point once a scroll has ended); none for an index outside the list.
    std::optional<QRect> globalFrameForIndex(int index, std::optional<qreal> atOffset = std::nullopt) const;
    // The visible range of content coordinates along the axis: [offset, offset + viewport length).
    qreal offset() const;
    qreal visibleLength() const;

    // Reads the count again and refills every visible cell (the offset is kept, clamped to the new length).
    void reloadData();
    // Refills the visible cells without changing the layout.
    void reconfigureVisibleCells();
    // Applies a batch: items slide to their new places, inserted cards fade in and deleted ones fade out over
    // 0.3 s (at once under Reduce Motion or while the strip is not visible); batchFinished() tells when the
    // batch has settled. A batch that does not fit the counts reloads instead. A batch arriving while one runs
    // finishes the running one first.
    void performBatchUpdates(const StripBatch& batch);
    bool isAnimatingBatch() const { return m_batch != nullptr; }

    // Brings an item into view with the scroll margins, animated over 0.28 s (at once under Reduce Motion);
    // clears a running wheel glide first. Returns the offset the strip moves to, or none for an index without
    // layout.
    std::optional<qreal> scrollIntoView(int index, bool animated = true);
    // Whether the far visible edge lies within kPagingDistance of the content's end.
    bool isNearEnd() const;

    // Keeps the cards' hover true to a resting pointer while they scroll under it.
    StripHover& hover() const { return *m_hover; }

    // Widgets kept at a content rectangle while the strip scrolls (the new-items plate, its button).
    StripPins& pins() const { return *m_pins; }

    // Puts lifted cards (hovered, focused) over their neighbours; call after changing a card's focus. With
    // `force` the order is applied again even when it looks unchanged (a card's elevation changed).
    void restackCards(bool force = false);
    // The cells of the items in view.
    QList<ClipCell*> cellsInView() const;

    // Cells that exist (in view, leaving in a batch, and spare).
    int cellCount() const;

    // ScrollDocument
    qreal documentLength(bool vertical) const override;
    void documentScrolled(qreal offset) override;
    void documentAxisChanged(bool vertical) override;

Q_SIGNALS:
    // A new cell was made (cells are reused after that): the place to connect to its events once.
    void cellMade(velmo::ClipCell* cell);
    // After a scroll step or a reload that leaves the far visible edge near the end: time to page in more.
    void nearEnd();
    // A batch's animation has ended (also when it ended at once).
    void batchFinished();
    // The strip took the keyboard focus (the shelf opened or came back from the search field or the bubble).
    void keyboardFocusEntered();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Batch;
    void placeCells();
    void placeCell(ClipCell* cell, const QRectF& contentRect, qreal opacity);
    void batchTick();
    void finishBatch();
    void relayout();

    Scheduler& m_clock;
    QPointer<ShelfScrollView> m_scroll;
    CardStripDataSource* m_source = nullptr;
    StripMetrics m_metrics;
    qreal m_offset = 0;
    QHash<int, ClipCell*> m_visible;
    std::unique_ptr<StripCellPool> m_cells;
    std::unique_ptr<StripPins> m_pins;
    std::unique_ptr<Batch> m_batch;
    std::unique_ptr<StripHover> m_hover;
    std::unique_ptr<FrameTicker> m_ticker;
    QList<QWidget*> m_stack;
    bool m_stackDirty = true;
    bool m_reloading = false;
    bool m_placeDue = false; // the cells must be placed again whatever the offset
};

} // namespace velmo
