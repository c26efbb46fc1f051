#pragma once

#include "model/Board.h"
#include "model/Clip.h"
#include "model/ClipCounts.h"
#include "model/ClipQuery.h"
#include "model/ClipSource.h"
#include "model/ClipboardPayload.h"
#include "model/KeptItems.h"
#include "model/LinkMeta.h"
#include "model/Snippet.h"
#include "model/StoreError.h"
#include "model/StorePolicy.h"
#include "model/UpcomingReminder.h"

#include <QFuture>
#include <QImage>
#include <QPromise>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <tl/expected.hpp>
#include <type_traits>

namespace velmo {

class HistoryDatabase;

template <typename T> using StoreResult = tl::expected<T, StoreError>;

// The history: the one owner of the history file. Every operation is queued on the store's own thread, which
// holds the SQLite connection, and answers through a future whose failure is the store's error. Callers on
// the GUI thread continue with whenReady or continueOn (platform/FutureReply.h); tests may simply wait with result().
class HistoryStore {
public:
    // Opens (creating when missing) the history file without blocking the caller: the open, migrations and
    // back-fills run on the store's thread, and the future answers with the store once it is ready (take
    // it with takeResult()). A store whose answer is never taken closes itself.
    static QFuture<StoreResult<std::unique_ptr<HistoryStore>>> open(const QString& path, const StorePolicy& policy);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    // The history file this store opened.
    const QString& path() const { return m_path; }
    // Where the file found at the history's path went when the open moved it aside (it was damaged, not a
    // history of ours, or not a file); empty when the open found a sound history or none.
    const QString& setAsideAtOpen() const { return m_setAsideAtOpen; }
    HistoryStore& operator=(const HistoryStore&) = delete;

    // How an item's copy time is taken: as given (an item of the past, as the demonstration's are), or no earlier
    // than the newest item's, so that a wall clock set back keeps copies in their order and never makes a new
    // copy look old.
    enum class CopyTime { asGiven, afterNewest };
    // Stores the item without a thumbnail: a picture's thumbnail is made afterwards, off the store's thread, and
    // handed in with setThumbnail, so that no copy waits on another's decode.
    QFuture<StoreResult<QString>> insert(const ClipboardPayload& payload, const QString& source,
        const QString& sourceID, const QDateTime& now, CopyTime time = CopyTime::asGiven);
    QFuture<StoreResult<std::optional<ClipboardPayload>>> payload(const QString& id);
    QFuture<StoreResult<QList<ClipboardPayload>>> payloads(const QStringList& ids);
    QFuture<StoreResult<std::optional<QByteArray>>> thumbnail(const QString& id);
    QFuture<StoreResult<void>> replaceText(const QString& id, const QString& text);
    QFuture<StoreResult<void>> setThumbnail(const QString& id, const QByteArray& data);
    QFuture<StoreResult<std::optional<QByteArray>>> refreshThumbnail(const QString& id);
    // A large PNG of the item's picture; the payload is read on the store's thread, the picture made off it.
    QFuture<StoreResult<std::optional<QByteArray>>> previewImage(const QString& id);
    // The item's picture at full size, at most 8192 pixels on its long side, decoded off the store's thread;
    // none when the item holds no picture.
    QFuture<StoreResult<std::optional<QImage>>> fullImage(const QString& id);

    // The thumbnail an item holding this picture file (or these picture bytes, written to a file) is given, as
    // `setThumbnail` takes it; empty when the picture has none. It decodes the picture: the program asks its
    // limited picture helper for it, and never waits on it. Stateless; any thread.
    static QByteArray pictureThumbnail(const QString& picturePath);
    static constexpr int thumbnailShortSide = 560;
    // The one file of the payload when its extension names a picture type: its thumbnail is made of that file.
    static std::optional<QString> pictureFile(const ClipboardPayload& payload);

    // The pixel caps every picture from outside is measured against before it is decoded.
    static constexpr qint64 maxImagePixels = 250'000'000;
    static constexpr int maxImageSide = 1'000'000;

    QFuture<StoreResult<bool>> repairSearchIndexIfNeeded();
    QFuture<StoreResult<void>> rebuildSearchIndex();

    QFuture<StoreResult<QList<Clip>>> query(const ClipQuery& query);
    QFuture<StoreResult<ClipCounts>> counts(const ClipQuery& query);
    QFuture<StoreResult<std::pair<qint64, qint64>>> stats();
    QFuture<StoreResult<QList<ClipSource>>> sources();

    QFuture<StoreResult<void>> maintenance(const QDateTime& now);
    // Lets go of the pages the connection keeps cached, as when the program falls idle; the next query reads
    // them again from the file.
    QFuture<StoreResult<void>> releaseMemory();
    // Replaces the policy and runs a maintenance pass at `now`.
    QFuture<StoreResult<void>> updatePolicy(const StorePolicy& policy, const QDateTime& now);
    QFuture<StoreResult<void>> setSaved(const QString& id, bool saved);
    QFuture<StoreResult<void>> setSaved(const QStringList& ids, bool saved);
    QFuture<StoreResult<void>> remove(const QString& id);
    QFuture<StoreResult<void>> remove(const QStringList& ids);
    QFuture<StoreResult<int>> eraseHistory();
    QFuture<StoreResult<std::pair<int, int>>> clearableCount(std::optional<ClipKind> kind, bool codeOnly);
    QFuture<StoreResult<KeptItems>> keptItems(std::optional<ClipKind> kind, bool codeOnly);
    QFuture<StoreResult<int>> clear(std::optional<ClipKind> kind, bool codeOnly, bool includeKept);

    QFuture<StoreResult<QList<Board>>> boards();
    QFuture<StoreResult<Board>> createBoard(const QString& name, int color);
    QFuture<StoreResult<void>> updateBoard(const QString& id, const QString& name, int color);
    QFuture<StoreResult<void>> deleteBoard(const QString& id);
    QFuture<StoreResult<void>> pin(const QStringList& ids, const QString& boardID, const QDateTime& now);
    QFuture<StoreResult<int>> unpinAll(const QString& boardID);
    QFuture<StoreResult<void>> unpin(const QStringList& ids, const QString& boardID);

    // Answers whether the reminder was stored (the item still exists).
    QFuture<StoreResult<bool>> setReminder(const QString& id, const QDateTime& due);
    QFuture<StoreResult<void>> clearReminder(const QString& id);
    QFuture<StoreResult<QHash<QString, QDateTime>>> reminders();
    QFuture<StoreResult<QList<UpcomingReminder>>> upcomingReminders(const QDateTime& after);
    QFuture<StoreResult<void>> clearReminders(const QDateTime& before);

    QFuture<StoreResult<void>> setShortcut(const QString& abbreviation, const QString& id);
    QFuture<StoreResult<void>> setShortcut(const QString& abbreviation, const QStringList& ids);
    QFuture<StoreResult<void>> removeShortcut(const QString& id);
    QFuture<StoreResult<int>> removeAllShortcuts();
    QFuture<StoreResult<QList<Snippet>>> snippets();

    QFuture<StoreResult<std::optional<LinkMeta>>> linkMeta(const QString& id);
    QFuture<StoreResult<void>> setLinkMeta(const LinkMeta& meta, const QString& id, const QDateTime& now);

private:
    HistoryStore();

    // `tells` marks the work that answers a notice of the history's own (a copy: its caller stores it again at
    // once and tells the user); any other work is done in the history found at the path, and leaves the notice.
    template <typename F>
    auto call(F work, bool tells = false) -> QFuture<StoreResult<std::invoke_result_t<F, HistoryDatabase&>>>
    {
        using T = std::invoke_result_t<F, HistoryDatabase&>;
        auto promise = std::make_shared<QPromise<StoreResult<T>>>();
        QFuture<StoreResult<T>> future = promise->future();
        promise->start(); // a waiter must see the work as running before the store's thread reaches it
        enqueue([worker = m_worker.get(), promise, work = std::move(work), tells]() mutable {
            auto attempt = [&] {
                return guarded<T>([&]() -> T {
                    if (!worker->database)
                        throw StoreError::sqlite(QStringLiteral("Database closed"));
                    return work(*worker->database);
                });
            };
            // A history that left its path is followed before the work, and again after it: a copy stored in a file
            // that left meanwhile is refused, so that nothing is acknowledged into a file no one reads again.
            auto followed = [&]() -> StoreResult<void> {
                StoreResult<void> path = followPath(*worker);
                if (path && tells && worker->untold)
                    return tl::unexpected(*std::exchange(worker->untold, std::nullopt));
                return path;
            };
            StoreResult<T> result = followed().and_then(attempt);
            if (!result && result.error().kind() == StoreError::Kind::damaged && worker->database) {
                // The file went bad under the store: the index is made again, or the file is moved aside and
                // a new history started. A mended file is tried once more; a moved one says where it went.
                StoreResult<QString> recovered = recover(*worker);
                if (!recovered)
                    result = tl::unexpected(recovered.error());
                else if (!recovered->isEmpty())
                    result = tl::unexpected(StoreError::setAside(*recovered));
                else
                    result = attempt();
            }
            if (result) {
                if (StoreResult<void> after = followed(); !after)
                    result = tl::unexpected(after.error());
            }
            promise->addResult(std::move(result));
            promise->finish();
        });
        return future;
    }
    // Queues work for the store's thread. Unlike a thread-pool task, queued work can never be taken over
    // by a thread that waits on its future, so the connection is only ever used from the store's thread.
    void enqueue(std::function<void()> work);

    // What the store's thread works with. The thread shares it, so the store may go away on any thread,
    // its own included (the last owner may be a job's result).
    struct Worker {
        QString path;
        std::unique_ptr<HistoryDatabase> database;
        std::optional<StorePolicy> policy; // the open history's last policy, for one opened in its place
        std::optional<StoreError> untold; // a history that left its path, or what took its place set aside
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> queue;
        bool stopping = false;
    };
    static void serve(const std::shared_ptr<Worker>& worker);
    // Closes the damaged file without writing to it and opens the history again, which mends a damaged index
    // or moves the file aside; answers where the file went (empty when it stayed).
    static StoreResult<QString> recover(Worker& worker);
    // Opens the history at the path again, after the open file left it (deleted, renamed or replaced, or its log
    // removed) or after a reopen failed. A history that left leaves its notice for the next copy (setAside when
    // what took its place was moved aside, else reopened); a log removed under a history that stayed is folded in.
    // Fails only when the history cannot be opened again (or its log not folded in).
    static StoreResult<void> followPath(Worker& worker);
    static StoreResult<QString> reopen(Worker& worker, const StorePolicy& policy);

    template <typename T, typename F> static StoreResult<T> guarded(F&& work)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                return {};
            } else {
                return work();
            }
        } catch (const StoreError& error) {
            return tl::unexpected(error);
        } catch (const std::exception& error) {
            return tl::unexpected(StoreError::sqlite(QString::fromUtf8(error.what())));
        }
    }

    QString m_path;
    QString m_setAsideAtOpen;
    std::shared_ptr<Worker> m_worker;
    std::thread m_thread;
};

} // namespace velmo
