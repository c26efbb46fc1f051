/*
 * Keeps a paged copy of the store's history in step with a query. refresh() builds a Load and
 * starts it at once or after a delay; the Load then gathers its rows, total, counts and pinboards
 * from separate store replies, and finishLoad() applies them together once the last has arrived.
 * m_generation goes up with each reload and on shutdown, and a reply that carries an older number
 * no longer changes the listed rows. loadMore() and loadUntil() append further pages to the same
 * list, starting at its present length.
 */
#include "app/model/HistoryList.h"

#include "app/model/ClosedStore.h"
#include "app/model/ModelBasis.h"
#include "app/prefs/Preferences.h"
#include "platform/FutureReply.h"
#include "platform/SettingsStore.h"
#include "store/HistoryStore.h"

#include <QPointer>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {
    // The settings key under which the fresh-item mark is stored, in seconds since 1970.
    const QString kHistoryListLastSeenCopy = QStringLiteral("lastSeenCopy");

    QString historyListBoolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
} // namespace

// One reload of the list: what it asks for and what has come back so far.
struct HistoryList::Load {
    // The value of m_generation when this reload began; if the two differ later, the reload has
    // been superseded.
    quint64 generation = 0;
    ClipQuery request;
    // Finished once, when the reload ends on any path; a reload that gives way to another hands it on.
    std::shared_ptr<QPromise<void>> reloaded;
    // Zero when no timer is waiting, either because the reload was not debounced or because the
    // timer has fired.
    Scheduler::TaskId debounceTimer = 0;
    // Decides who finishes the promise: before the start it is cancelSearchTask(), afterwards
    // finishLoad().
    bool started = false;
    // Store replies still to come. The rows count as one, however many pages they take.
    int outstanding = 0;
    QList<Clip> rows;
    qint64 total = 0;
    ClipCounts counts;
    QList<Board> boards;
    // The first error of any part; later ones do not replace it.
    std::optional<StoreError> error;

    // Empties the pointer before finishing, so a second call does nothing, and neither does a call
    // after the promise was handed to another reload.
    void complete()
    {
        if (auto answer = std::exchange(reloaded, {}))
            answer->finish();
    }
};

HistoryList::HistoryList(
    ModelBasis& basis, Preferences& prefs, SettingsStore& defaults, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_basis(basis)
    , m_prefs(prefs)
    , m_scheduler(scheduler)
{
    // Seconds since 1970 up to the year 9999; anything else in the file (a huge or negative number, not a
    // number at all) is read as absent, never converted out of range.
    const auto stored = defaults.numberValue(kHistoryListLastSeenCopy);
    const bool usable = stored && std::isfinite(*stored) && *stored >= 0 && *stored <= 253402300799.0;
    const double seconds = usable ? *stored : double(m_basis.now().toMSecsSinceEpoch()) / 1000.0;
    // Not stored, this run counts from now all the same and the next start sets the mark again; the store tells
    // why.
    if (!usable)
        static_cast<void>(defaults.setValue(kHistoryListLastSeenCopy, seconds));
    // Stored as seconds with a fraction, used in milliseconds: 1700000000.25 becomes
    // 1700000000250. The range check above keeps the product well within 64 bits.
    m_freshCutoff = QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0), Qt::UTC);
}

HistoryList::~HistoryList()
{
    if (m_searchTask)
        m_scheduler.cancel(m_searchTask->debounceTimer);
}

void HistoryList::shutdown()
{
    // A reload still waiting for its timer is answered here. One already started is answered by
    // finishLoad() when its last reply arrives and finds the generation changed.
    cancelSearchTask();
    ++m_generation; // a reload still on the store is dropped when it comes back
    m_refreshing = false;
    m_loadingMore = false;
}

// Two queries with equal keys show the same list, so reload() may keep the length already paged
// in. A new filter in ClipQuery has to be added here, or changing it would look like a reload of
// the same list.
QString HistoryList::queryKey(const ClipQuery& query)
{
    const double since = query.since ? double(query.since->toMSecsSinceEpoch()) / 1000.0 : 0.0;
    // Seventeen significant digits tell any two doubles apart. Whole numbers get ".0" appended, so
    // a query without a start time yields "0.0".
    QString sinceText = QString::number(since, 'g', 17);
    if (!sinceText.contains(QLatin1Char('.')) && !sinceText.contains(QLatin1Char('e')))
        sinceText += QStringLiteral(".0");
    return QStringList { query.kind ? ClipKinds::rawValue(*query.kind) : QString(), historyListBoolText(query.codeOnly),
        historyListBoolText(query.snippetsOnly), historyListBoolText(query.savedOnly), query.text,
        query.boardID.value_or(QString()), query.sourceID.value_or(QString()), sinceText,
        historyListBoolText(query.orderByCreated) }
        .join(QLatin1Char('|'));
}

void HistoryList::cancelSearchTask()
{
    if (!m_searchTask)
        return;
    // The member is cleared before the promise is finished, so code that runs on the answer finds
    // no stale task here.
    std::shared_ptr<Load> old = std::exchange(m_searchTask, {});
    if (!old->started) {
        // Cancelled while it waited: nothing reached the store, so only its answer is left to give.
        m_scheduler.cancel(old->debounceTimer);
        old->debounceTimer = 0;
        old->complete();
    }
}

QFuture<void> HistoryList::refresh(bool debounce, bool fromStart)
{
    auto reloaded = std::make_shared<QPromise<void>>();
    reloaded->start();
    // Taken before the promise is moved into reload(), which may finish it before returning.
    QFuture<void> answer = reloaded->future();
    reload(debounce, fromStart, std::move(reloaded));
    return answer;
}

void HistoryList::reload(bool debounce, bool fromStart, std::shared_ptr<QPromise<void>> reloaded)
{
    // Raised before anything else, so that replies to earlier reloads and page reads count as
    // outdated from here on.
    const quint64 generation = ++m_generation;
    cancelSearchTask();
    // A page still being read belongs to the older generation and will be dropped, so it must not
    // block loadMore() after this reload.
    m_loadingMore = false;
    m_refreshing = true;
    // The sort order comes from the preferences at each reload and is part of the key, so it has
    // to be set before the key is built.
    m_query.orderByCreated = m_prefs.shelf().sortOrder() == Preferences::SortOrder::firstCopied;

    ClipQuery request = m_query;
    // An empty key matches no query, since queryKey() always contains separators; the reload then
    // asks for just the query's own limit.
    if (fromStart)
        m_listKey.clear();
    const QString key = queryKey(m_query);
    if (key == m_listKey) {
        // The same list is read again at its present length, so rows paged in are not lost. With a
        // limit of 200 and 600 rows listed, 600 are asked for.
        request.limit = std::max(m_query.limit, int(m_clips.size()));
        request.offset = 0;
    }
    m_listKey = key;

    auto load = std::make_shared<Load>();
    load->generation = generation;
    load->request = request;
    load->reloaded = std::move(reloaded);
    m_searchTask = load;

    if (!m_basis.store() || m_basis.isShutDown()) {
        // Nothing to read yet: the reload that follows the opening of the history brings the list.
        m_refreshing = false;
        m_searchTask.reset();
        load->complete();
        return;
    }
    if (debounce) {
        // A further reload before the timer fires cancels this one, so a burst of calls, such as
        // typing in a search, reaches the store once.
        load->debounceTimer = m_scheduler.after(debounceDelay, this, [this, load] {
            load->debounceTimer = 0;
            startLoad(load);
        });
        return;
    }
    startLoad(load);
}

void HistoryList::startLoad(const std::shared_ptr<Load>& load)
{
    HistoryStore* store = m_basis.store();
    // From here on the reload can't be withdrawn, only ignored when it comes back.
    load->started = true;
    // The page, the total, the counts and the pinboards are queued together: the store answers them in order
    // on its own thread while the GUI thread waits for none of them.
    load->outstanding = 4;
    loadPage(load);

    whenReady(store->stats(), this, [this, load](const StoreResult<std::pair<qint64, qint64>>& result) {
        if (result)
            load->total = result->first;
        else if (!load->error)
            load->error = result.error();
        partDone(load);
    });
    // The counts leave out the filters for kind, code, snippets and pinboard, so they stay the
    // same while the user switches between those. The search text, source and saved filter still
    // apply.
    ClipQuery counting = load->request;
    counting.kind.reset();
    counting.codeOnly = false;
    counting.snippetsOnly = false;
    counting.boardID.reset();
    whenReady(store->counts(counting), this, [this, load](const StoreResult<ClipCounts>& result) {
        if (result)
            load->counts = *result;
        else if (!load->error)
            load->error = result.error();
        partDone(load);
    });
    whenReady(store->boards(), this, [this, load](const StoreResult<QList<Board>>& result) {
        if (result)
            load->boards = *result;
        else if (!load->error)
            load->error = result.error();
        partDone(load);
    });
}

// Reads the rows in slices so that no single query is larger than reloadPageRows. A limit of 2500
// is read as 1000, 1000 and 500 rows at offsets 0, 1000 and 2000.
void HistoryList::loadPage(const std::shared_ptr<Load>& load)
{
    ClipQuery page = load->request;
    const int read = int(load->rows.size());
    page.offset = load->request.offset + read;
    page.limit = std::min(load->request.limit - read, reloadPageRows);
    whenReady(
        m_basis.store()->query(page), this, [this, load, limit = page.limit](const StoreResult<QList<Clip>>& result) {
            if (!result) {
                if (!load->error)
                    load->error = result.error();
                partDone(load);
                return;
            }
            load->rows.append(*result);
            // A slice shorter than asked for means the store has no more rows.
            const bool more = result->size() == limit && load->rows.size() < load->request.limit;
            // After an error or a newer reload the rows would be thrown away, so no further slices
            // are read.
            if (more && !load->error && load->generation == m_generation) {
                loadPage(load);
                return;
            }
            // Reached once per reload, after the last slice, to match the single place the rows
            // have in `outstanding`.
            partDone(load);
        });
}

void HistoryList::partDone(const std::shared_ptr<Load>& load)
{
    // Replies are handled on the GUI thread, so the counter needs no lock.
    if (--load->outstanding == 0)
        finishLoad(load);
}

void HistoryList::finishLoad(const std::shared_ptr<Load>& load)
{
    // When a newer reload has taken the place, its task must stay, or it could no longer be
    // cancelled.
    if (m_searchTask == load)
        m_searchTask.reset();
    if (load->generation != m_generation) {
        load->complete();
        return;
    }
    m_refreshing = false;
    // One failed part discards the whole reload: the old rows, counts and pinboards stay on screen
    // together.
    if (load->error) {
        Q_EMIT failed(*load->error);
        load->complete();
        return;
    }
    m_clips = std::move(load->rows);
    // A full result is taken as a sign of more rows. If the history ends exactly there, the next
    // page comes back empty and appendPage() turns the flag off.
    m_hasMore = m_clips.size() == load->request.limit;
    m_totalCount = load->total;
    m_counts = load->counts;
    if (load->boards != m_boards) {
        m_boards = load->boards;
        Q_EMIT boardsChanged();
    }
    if (m_query.boardID) {
        const QString& boardID = *m_query.boardID;
        const bool exists
            = std::any_of(m_boards.cbegin(), m_boards.cend(), [&](const Board& board) { return board.id == boardID; });
        if (!exists) {
            // The pinboard on screen was deleted: list everything instead, and let that reload announce it.
            m_query.boardID.reset();
            // The promise moves to the new reload, so the caller of refresh() waits until the full
            // list has been applied. The key has changed with the pinboard, so that reload starts
            // at the query's own limit.
            reload(false, false, std::exchange(load->reloaded, {}));
            return;
        }
    }
    Q_EMIT changed();
    load->complete();
}

void HistoryList::appendPage(const QList<Clip>& page, int limit)
{
    // Items copied since the last read push older rows down, so a page can begin with rows already
    // listed. With 100 rows listed and one new item in the store, offset 100 returns the former
    // last row again.
    QSet<QString> listed;
    for (const Clip& clip : std::as_const(m_clips))
        listed.insert(clip.id);
    for (const Clip& clip : page)
        if (!listed.contains(clip.id))
            m_clips.append(clip);
    // Judged by the size of the page as read; counting only the appended rows would end paging
    // early whenever duplicates were skipped.
    m_hasMore = page.size() == limit;
    Q_EMIT changed();
}

void HistoryList::loadMore()
{
    // During a reload the rows and their number are about to change, so an offset taken now could
    // leave a gap.
    if (!m_hasMore || m_loadingMore || m_refreshing || !m_basis.store())
        return;
    m_loadingMore = true;
    const quint64 generation = m_generation;
    ClipQuery page = m_query;
    page.offset = int(m_clips.size());
    whenReady(m_basis.store()->query(page), this,
        [this, generation, limit = page.limit](const StoreResult<QList<Clip>>& result) {
            if (!result) {
                m_loadingMore = false;
                Q_EMIT failed(result.error());
                return;
            }
            // The flag is left alone: the reload that raised the generation has already cleared
            // it, and it may by now belong to a newer page read.
            if (generation != m_generation)
                return;
            m_loadingMore = false;
            appendPage(*result, limit);
        });
}

QFuture<bool> HistoryList::loadUntil(const QString& id, int pages)
{
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    QFuture<bool> found = answer->future();
    loadPagesUntil(id, pages, std::move(answer));
    return found;
}

void HistoryList::loadPagesUntil(const QString& id, int pages, std::shared_ptr<QPromise<bool>> answer)
{
    // Checked before the page budget, so an item already listed answers true even when `pages` is
    // 0.
    const bool listed = std::any_of(m_clips.cbegin(), m_clips.cend(), [&](const Clip& clip) { return clip.id == id; });
    if (listed || !m_hasMore || pages <= 0 || !m_basis.store()) {
        answer->addResult(listed);
        answer->finish();
        return;
    }
    const quint64 generation = m_generation;
    ClipQuery page = m_query;
    page.offset = int(m_clips.size());
    whenReady(m_basis.store()->query(page), this,
        [this, generation, id, pages, answer = std::move(answer), limit = page.limit](
            const StoreResult<QList<Clip>>& result) mutable {
            // A failed read or a reload in between answers false without a signal; the item may
            // still exist in the history.
            if (!result || generation != m_generation) {
                answer->addResult(false);
                answer->finish();
                return;
            }
            appendPage(*result, limit);
            // Each round uses up one page, so `pages` of 3 leads to three queries at most.
            loadPagesUntil(id, pages - 1, std::move(answer));
        });
}

QFuture<QList<ClipSource>> HistoryList::loadSources()
{
    HistoryStore* store = m_basis.store();
    if (!store) {
        m_sources.clear();
        return QtFuture::makeReadyFuture(m_sources);
    }
    return continueOn(store->sources(), this, [this](const StoreResult<QList<ClipSource>>& result) {
        // A failed read empties the list, it doesn't keep the earlier one.
        m_sources = result ? *result : QList<ClipSource> {};
        return m_sources;
    });
}

QFuture<std::optional<QList<Clip>>> HistoryList::boardItems(const QString& boardID, int limit)
{
    // A query of its own, so neither the list on screen nor its paging is touched.
    ClipQuery query;
    query.boardID = boardID;
    query.limit = limit;
    HistoryStore* store = m_basis.store();
    auto reply = store ? store->query(query) : ClosedStore::reply<QList<Clip>>();
    return continueOn(std::move(reply), this, [this](const StoreResult<QList<Clip>>& items) {
        if (!items) {
            Q_EMIT failed(items.error());
            return std::optional<QList<Clip>>();
        }
        return std::optional<QList<Clip>>(*items);
    });
}

QFuture<QImage> HistoryList::fullImage(const QString& id)
{
    HistoryStore* store = m_basis.store();
    if (!store)
        return QtFuture::makeReadyFuture(QImage());
    // The outer value tells whether the read worked, the inner one whether the item has a picture;
    // both must hold before the image is taken out.
    return continueOn(store->fullImage(id), this,
        [](const StoreResult<std::optional<QImage>>& picture) { return picture && *picture ? **picture : QImage(); });
}

} // namespace velmo
