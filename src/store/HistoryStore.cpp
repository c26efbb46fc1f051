/*
 * Runs the history's database work on one dedicated thread and hands the answers back as futures.
 * A database operation wraps its arguments in a lambda for call, which queues a job; serve takes
 * the jobs in order. A job checks the file at the path through followPath, does its work on the
 * open connection and, when that succeeded, checks the path again. Work that reports damage goes
 * through recover, and both routes meet in reopen. The Worker is shared between the threads: its
 * mutex guards the queue and the stopping flag, while the database, policy and untold notice are
 * used on the store's thread alone once the opening job is queued.
 */
#include "store/HistoryStore.h"

#include "images/PictureEncoding.h"
#include "platform/MemoryReturn.h"

#include "store/ClipImages.h"
#include "store/HistoryDatabase.h"

#include <QThreadPool>
#include <pthread.h>

namespace velmo {

// The thread's lambda copies the shared pointer, so the Worker outlives the store when the thread
// is detached. The Worker must be built before the thread starts, which holds because m_worker is
// declared before m_thread.
HistoryStore::HistoryStore()
    : m_worker(std::make_shared<Worker>())
    , m_thread([worker = m_worker] { serve(worker); })
{
}

// Blocks until the jobs already queued have run, unless it is called from the store's own thread.
HistoryStore::~HistoryStore()
{
    {
        std::lock_guard lock(m_worker->mutex);
        // Set under the mutex: otherwise the change could fall between the thread's check of its
        // condition and its sleep, the wake would be lost and the join would wait forever.
        m_worker->stopping = true;
    }
    m_worker->wake.notify_one();
    // A thread cannot join itself, so a store destroyed by one of its own jobs has to detach
    // instead.
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach(); // let go from inside a job: the thread ends by itself after the queue
    else
        m_thread.join();
}

void HistoryStore::enqueue(std::function<void()> work)
{
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->queue.push_back(std::move(work));
    }
    m_worker->wake.notify_one();
}

// Runs queued work in order until the store is destroyed; work queued before that still runs, and the
// connection is closed on this thread after the last of it.
void HistoryStore::serve(const std::shared_ptr<Worker>& worker)
{
    ::pthread_setname_np(::pthread_self(), "velmo-store");
    for (;;) {
        // Declared inside the loop so that a job and all it captured are destroyed before the
        // thread waits for the next one.
        std::function<void()> work;
        {
            std::unique_lock lock(worker->mutex);
            worker->wake.wait(lock, [&] { return worker->stopping || !worker->queue.empty(); });
            // An empty queue here means stopping is set, since the wait ends for no other reason.
            // With two jobs left when the store stops, two more passes run them and the third one
            // ends the thread.
            if (worker->queue.empty()) {
                // The store still holds the Worker while it joins, so leaving the database to the
                // Worker's destructor would close the connection on the joining thread.
                worker->database.reset();
                return;
            }
            work = std::move(worker->queue.front());
            worker->queue.pop_front();
        }
        // Runs with the mutex released: a job may queue more work or destroy the store, and both
        // lock the same mutex.
        work();
    }
}

QFuture<StoreResult<std::unique_ptr<HistoryStore>>> HistoryStore::open(const QString& path, const StorePolicy& policy)
{
    // Copies of up to 16 MB pass through the store: their buffers go back to the system when freed.
    MemoryReturn::mapLargeBuffers();
    using Result = StoreResult<std::unique_ptr<HistoryStore>>;
    // The job is kept in a std::function, which must be copyable, so the move-only store and
    // promise are each held through a shared pointer. The constructor is private, which rules out
    // make_unique.
    auto store = std::make_shared<std::unique_ptr<HistoryStore>>(new HistoryStore());
    // A plain pointer is enough because the job runs inside serve, whose thread keeps the Worker
    // alive even after the store has been handed over.
    Worker* worker = (*store)->m_worker.get();
    (*store)->m_path = path;
    worker->path = path;
    // Needed before any database exists: followPath reads this policy when it has no open history
    // to ask.
    worker->policy = policy;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    (*store)->enqueue([worker, store, path, policy, promise]() mutable {
        auto opened = guarded<void>([&] {
            worker->database = HistoryDatabase::openOrSetAside(
                path, policy, QDateTime::currentDateTime(), (*store)->m_setAsideAtOpen);
        });
        // The set-aside path was written into the store above, before the store is moved into the
        // answer, so whoever takes the store can read it without a lock.
        if (opened)
            promise->addResult(Result(std::move(*store)));
        else
            promise->addResult(Result(tl::unexpected(opened.error())));
        store.reset(); // a failed store goes here, on its own thread
        promise->finish();
    });
    return future;
}

// Needs an open database, which call checks first. The policy is read before the close because it
// goes away with the database object; if the reopen then fails, the saved copy lets the next job's
// followPath try again.
StoreResult<QString> HistoryStore::recover(Worker& worker)
{
    worker.policy = worker.database->policy();
    worker.database->closeWithoutWriting();
    worker.database.reset();
    return reopen(worker, *worker.policy);
}

StoreResult<QString> HistoryStore::reopen(Worker& worker, const StorePolicy& policy)
{
    QString movedTo;
    // Both recover and followPath run outside call's own guard, so an exception has to become an
    // error here; one that left serve would end the program.
    auto reopened = guarded<void>([&] {
        worker.database = HistoryDatabase::openOrSetAside(worker.path, policy, QDateTime::currentDateTime(), movedTo);
    });
    if (!reopened)
        return tl::unexpected(reopened.error());
    return movedTo;
}

StoreResult<void> HistoryStore::followPath(Worker& worker)
{
    using Change = HistoryDatabase::PathChange;
    // A store whose last reopen failed (its failure was answered then) tries again, and says nothing more.
    Change change = Change::none;
    if (worker.database) {
        change = worker.database->pathChange();
        if (change == Change::none)
            return {};
        // Saved before letGo, so that the history opened next gets the same limits.
        worker.policy = worker.database->policy();
        if (!HistoryDatabase::letGo(worker.database, change))
            return tl::unexpected(StoreError::locked());
    }
    const StoreResult<QString> movedTo = reopen(worker, *worker.policy);
    if (!movedTo)
        return tl::unexpected(movedTo.error());
    // Being set aside outranks being reopened, so one notice is left at most. On a retry with no
    // open database the change is still none, so only a file moved aside leaves a notice.
    if (!movedTo->isEmpty())
        worker.untold = StoreError::setAside(*movedTo);
    else if (change == Change::history)
        worker.untold = StoreError::reopened(worker.path);
    return {};
}

QFuture<StoreResult<QString>> HistoryStore::insert(const ClipboardPayload& payload, const QString& source,
    const QString& sourceID, const QDateTime& now, CopyTime time)
{
    // The lambda captures by value because it runs after this method has returned, when the
    // referenced arguments may be gone. The final true lets a waiting notice answer this copy
    // instead of storing it; the notice is cleared by that, so the next insert goes through.
    return call(
        [=](HistoryDatabase& db) { return db.insert(payload, source, sourceID, now, time == CopyTime::afterNewest); },
        true);
}

QFuture<StoreResult<std::optional<ClipboardPayload>>> HistoryStore::payload(const QString& id)
{
    return call([=](HistoryDatabase& db) { return db.payload(id); });
}

QFuture<StoreResult<QList<ClipboardPayload>>> HistoryStore::payloads(const QStringList& ids)
{
    return call([=](HistoryDatabase& db) { return db.payloads(ids); });
}

QFuture<StoreResult<std::optional<QByteArray>>> HistoryStore::thumbnail(const QString& id)
{
    return call([=](HistoryDatabase& db) { return db.thumbnail(id); });
}

QFuture<StoreResult<void>> HistoryStore::replaceText(const QString& id, const QString& text)
{
    // The lambda returns nothing, so call deduces void and the future carries only success or the
    // error.
    return call([=](HistoryDatabase& db) { db.replaceText(id, text); });
}

QFuture<StoreResult<void>> HistoryStore::setThumbnail(const QString& id, const QByteArray& data)
{
    return call([=](HistoryDatabase& db) { db.setThumbnail(id, data); });
}

QFuture<StoreResult<std::optional<QByteArray>>> HistoryStore::refreshThumbnail(const QString& id)
{
    return call([=](HistoryDatabase& db) { return db.refreshThumbnail(id); });
}

QByteArray HistoryStore::pictureThumbnail(const QString& picturePath) { return ClipImages::thumbnailData(picturePath); }

std::optional<QString> HistoryStore::pictureFile(const ClipboardPayload& payload)
{
    return ClipImages::imageFilePath(payload);
}

QFuture<StoreResult<std::optional<QByteArray>>> HistoryStore::previewImage(const QString& id)
{
    // The continuation uses only the loaded payload and nothing of the store, so it may still run
    // after the store is destroyed.
    return payload(id).then(QThreadPool::globalInstance(),
        [](const StoreResult<std::optional<ClipboardPayload>>& loaded) -> StoreResult<std::optional<QByteArray>> {
            if (!loaded)
                return tl::unexpected(loaded.error());
            // A missing item, an item without a picture and a failed encoding all give a
            // successful empty answer; only a failed read gives an error.
            if (!*loaded)
                return std::optional<QByteArray>();
            const auto picture = ClipImages::previewPicture(**loaded);
            if (!picture)
                return std::optional<QByteArray>();
            QByteArray png = PictureEncoding::png(*picture);
            if (png.isEmpty())
                return std::optional<QByteArray>();
            return std::optional<QByteArray>(std::move(png));
        });
}

QFuture<StoreResult<std::optional<QImage>>> HistoryStore::fullImage(const QString& id)
{
    return payload(id).then(QThreadPool::globalInstance(),
        [](const StoreResult<std::optional<ClipboardPayload>>& loaded) -> StoreResult<std::optional<QImage>> {
            if (!loaded)
                return tl::unexpected(loaded.error());
            if (!*loaded)
                return std::optional<QImage>();
            return ClipImages::fullPicture(**loaded);
        });
}

QFuture<StoreResult<bool>> HistoryStore::repairSearchIndexIfNeeded()
{
    return call([](HistoryDatabase& db) { return db.repairSearchIndexIfNeeded(); });
}

QFuture<StoreResult<void>> HistoryStore::rebuildSearchIndex()
{
    return call([](HistoryDatabase& db) { db.rebuildSearchIndex(); });
}

QFuture<StoreResult<QList<Clip>>> HistoryStore::query(const ClipQuery& query)
{
    return call([=](HistoryDatabase& db) { return db.query(query); });
}

QFuture<StoreResult<ClipCounts>> HistoryStore::counts(const ClipQuery& query)
{
    return call([=](HistoryDatabase& db) { return db.counts(query); });
}

QFuture<StoreResult<std::pair<qint64, qint64>>> HistoryStore::stats()
{
    return call([](HistoryDatabase& db) { return db.stats(); });
}

QFuture<StoreResult<QList<ClipSource>>> HistoryStore::sources()
{
    return call([](HistoryDatabase& db) { return db.sources(); });
}

QFuture<StoreResult<void>> HistoryStore::releaseMemory()
{
    return call([](HistoryDatabase& db) { db.releaseMemory(); });
}

// Ages are measured from the earlier of now and one day after the newest copy. With the newest
// copy at 1,000,000 seconds and now at 3,000,000, they are measured from 1,086,400.
QFuture<StoreResult<void>> HistoryStore::maintenance(const QDateTime& now)
{
    return call([=](HistoryDatabase& db) { db.maintenance(now); });
}

QFuture<StoreResult<void>> HistoryStore::updatePolicy(const StorePolicy& policy, const QDateTime& now)
{
    // The new policy is kept in the database object, from which followPath and recover copy it
    // before closing, so a history opened in its place keeps the new limits.
    return call([=](HistoryDatabase& db) { db.updatePolicy(policy, now); });
}

QFuture<StoreResult<void>> HistoryStore::setSaved(const QString& id, bool saved)
{
    return call([=](HistoryDatabase& db) { db.setSaved(id, saved); });
}

QFuture<StoreResult<void>> HistoryStore::setSaved(const QStringList& ids, bool saved)
{
    return call([=](HistoryDatabase& db) { db.setSaved(ids, saved); });
}

// Each removal ends with a checkpoint and may also compact the search index, so several items are
// better removed in one list than one by one.
QFuture<StoreResult<void>> HistoryStore::remove(const QString& id) { return remove(QStringList { id }); }

QFuture<StoreResult<void>> HistoryStore::remove(const QStringList& ids)
{
    return call([=](HistoryDatabase& db) { db.remove(ids); });
}

// Saved items and those on a board, with a reminder or with a shortcut stay. The job ends with a
// full VACUUM, and work queued behind it waits for that.
QFuture<StoreResult<int>> HistoryStore::eraseHistory()
{
    return call([](HistoryDatabase& db) { return db.eraseHistory(); });
}

// The pair is the clearable count, then the kept count: of 10 matching items with 3 kept, the
// answer is 7 and 3.
QFuture<StoreResult<std::pair<int, int>>> HistoryStore::clearableCount(std::optional<ClipKind> kind, bool codeOnly)
{
    return call([=](HistoryDatabase& db) { return db.clearableCount(kind, codeOnly); });
}

// The reasons overlap: one item both saved and on a board counts once in the overall number and
// once under each reason, so the reasons can add up to more than the total.
QFuture<StoreResult<KeptItems>> HistoryStore::keptItems(std::optional<ClipKind> kind, bool codeOnly)
{
    return call([=](HistoryDatabase& db) { return db.keptItems(kind, codeOnly); });
}

// With no kind, codeOnly false and includeKept false this does the same as eraseHistory, VACUUM
// included. Any other combination deletes the matching items without a VACUUM, and includeKept
// takes the kept ones too.
QFuture<StoreResult<int>> HistoryStore::clear(std::optional<ClipKind> kind, bool codeOnly, bool includeKept)
{
    return call([=](HistoryDatabase& db) { return db.clear(kind, codeOnly, includeKept); });
}

QFuture<StoreResult<QList<Board>>> HistoryStore::boards()
{
    return call([](HistoryDatabase& db) { return db.boards(); });
}

QFuture<StoreResult<Board>> HistoryStore::createBoard(const QString& name, int color)
{
    return call([=](HistoryDatabase& db) { return db.createBoard(name, color); });
}

QFuture<StoreResult<void>> HistoryStore::updateBoard(const QString& id, const QString& name, int color)
{
    return call([=](HistoryDatabase& db) { db.updateBoard(id, name, color); });
}

QFuture<StoreResult<void>> HistoryStore::deleteBoard(const QString& id)
{
    return call([=](HistoryDatabase& db) { db.deleteBoard(id); });
}

QFuture<StoreResult<void>> HistoryStore::pin(const QStringList& ids, const QString& boardID, const QDateTime& now)
{
    return call([=](HistoryDatabase& db) { db.pin(ids, boardID, now); });
}

QFuture<StoreResult<int>> HistoryStore::unpinAll(const QString& boardID)
{
    return call([=](HistoryDatabase& db) { return db.unpinAll(boardID); });
}

QFuture<StoreResult<void>> HistoryStore::unpin(const QStringList& ids, const QString& boardID)
{
    return call([=](HistoryDatabase& db) { db.unpin(ids, boardID); });
}

QFuture<StoreResult<bool>> HistoryStore::setReminder(const QString& id, const QDateTime& due)
{
    return call([=](HistoryDatabase& db) { return db.setReminder(id, due); });
}

QFuture<StoreResult<void>> HistoryStore::clearReminder(const QString& id)
{
    return call([=](HistoryDatabase& db) { db.clearReminder(id); });
}

// Jobs run in the order they were queued, so a reminder set just before this call is seen without
// waiting for its future.
QFuture<StoreResult<QHash<QString, QDateTime>>> HistoryStore::reminders()
{
    return call([](HistoryDatabase& db) { return db.reminders(); });
}

QFuture<StoreResult<QList<UpcomingReminder>>> HistoryStore::upcomingReminders(const QDateTime& after)
{
    return call([=](HistoryDatabase& db) { return db.upcomingReminders(after); });
}

QFuture<StoreResult<void>> HistoryStore::clearReminders(const QDateTime& before)
{
    return call([=](HistoryDatabase& db) { db.clearReminders(before); });
}

QFuture<StoreResult<void>> HistoryStore::setShortcut(const QString& abbreviation, const QString& id)
{
    return setShortcut(abbreviation, QStringList { id });
}

QFuture<StoreResult<void>> HistoryStore::setShortcut(const QString& abbreviation, const QStringList& ids)
{
    return call([=](HistoryDatabase& db) { db.setShortcut(abbreviation, ids); });
}

QFuture<StoreResult<void>> HistoryStore::removeShortcut(const QString& id)
{
    return call([=](HistoryDatabase& db) { db.removeShortcut(id); });
}

QFuture<StoreResult<int>> HistoryStore::removeAllShortcuts()
{
    return call([](HistoryDatabase& db) { return db.removeAllShortcuts(); });
}

QFuture<StoreResult<QList<Snippet>>> HistoryStore::snippets()
{
    return call([](HistoryDatabase& db) { return db.snippets(); });
}

QFuture<StoreResult<std::optional<LinkMeta>>> HistoryStore::linkMeta(const QString& id)
{
    return call([=](HistoryDatabase& db) { return db.linkMeta(id); });
}

QFuture<StoreResult<void>> HistoryStore::setLinkMeta(const LinkMeta& meta, const QString& id, const QDateTime& now)
{
    return call([=](HistoryDatabase& db) { db.setLinkMeta(meta, id, now); });
}

} // namespace velmo
