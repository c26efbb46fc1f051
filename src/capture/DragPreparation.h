#pragma once

#include "images/BoundedCache.h"
#include "model/ClipboardPayload.h"
#include "platform/HandOffQueue.h"

#include <QDateTime>
#include <QStringList>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmo {

// Gets the payloads of pressed cards ready before a drag begins: loads them off the GUI thread into a cache
// bounded by bytes, writes pictures and films out as files in a private folder, and lets the drag wait a
// bounded time for the result. Also answers payloads with a bounded blocking wait. Drag files live until their
// item is forgotten, the program ends, or an hour passes. Methods are called on the GUI thread; loads and file
// writes run on the object's own worker threads, which the destructor waits for.
class DragPreparation {
public:
    using Item = ClipboardPayload::Item;
    // Loads one stored payload; runs on a worker thread and may block; none when the item is gone or unreadable.
    using Loader = std::function<std::optional<ClipboardPayload>(const QString& id)>;
    // The drag root, made when missing; none when no safe folder is available. Runs on a worker thread.
    using RootFolder = std::function<std::optional<QString>()>;

    static constexpr qint64 cacheCost = 192LL * 1024 * 1024;
    static constexpr qsizetype cacheCount = 100'000;
    static constexpr qint64 reuseSeconds = 600;
    static constexpr qint64 folderLifetimeSeconds = 3600;

    // A finished preparation: the payloads in id order and, when the drag carries files, its items.
    struct Prepared {
        QList<ClipboardPayload> payloads;
        std::optional<QList<Item>> files;
        QString folder; // where the files were written
    };

    DragPreparation(Loader loader, RootFolder root, std::function<QDateTime()> clock);
    ~DragPreparation();
    DragPreparation(const DragPreparation&) = delete;
    DragPreparation& operator=(const DragPreparation&) = delete;

    // The cached payloads of the ids, in id order, missing ones skipped.
    QList<ClipboardPayload> cachedPayloads(const QStringList& ids);
    // The payloads loaded within `timeout`, in load order; a late load goes on and fills the cache.
    QList<ClipboardPayload> payloadsBlocking(const QStringList& ids, std::chrono::milliseconds timeout);
    // Starts a preparation for the ids, or keeps the current one when it is for the same ids and recent.
    void prepare(const QStringList& ids);
    // The preparation for the ids when it is finished within `timeout`, complete and its files still exist;
    // a stale one is rebuilt once with `retry`. Anything else drops the preparation and answers none.
    std::shared_ptr<const Prepared> prepared(const QStringList& ids, std::chrono::milliseconds timeout, bool retry);
    // Forgets the item's payload: evicts it from the cache, keeps loads already running from caching their
    // copy, and drops the preparation that holds it together with the files it wrote.
    void forget(const QString& id);

    bool hasPreparation() const { return m_current.has_value(); }
    // How many preparations were started so far.
    int preparationsStarted() const { return m_started; }
    // Waits for every load and preparation still running.
    void waitForWorkers();

    // What a drag of the payloads carries; pictures and films are written to new files in `folder`.
    static QList<Item> dragItems(const QList<ClipboardPayload>& payloads, const QString& folder);
    // More than one payload, or one film or picture.
    static bool dragsAsFiles(const QList<ClipboardPayload>& payloads);
    // Removes the entries of `root` last modified more than an hour before `now`.
    static void clearOldDragFolders(const QString& root, const QDateTime& now);
    // Removes every entry of `root`: at the first preparation of a run that writes files, and at the end.
    static void emptyDragRoot(const QString& root);
    // The file name a picture or film of the payload at 1-based `position` is dragged as, before uniqueness.
    static QString dragFileName(const ClipboardPayload& payload, const Representation& media, int position);

private:
    struct Shared;
    struct Task;
    struct Current {
        QStringList ids;
        QDateTime made;
        std::shared_ptr<Task> task;
    };
    // Runs `job` on a pool thread.
    void run(std::function<void()> job);

    std::shared_ptr<Shared> m_shared;
    RootFolder m_root;
    std::function<QDateTime()> m_clock;
    std::optional<Current> m_current;
    int m_started = 0;
    // Jobs wait here and a pool thread is only told that one is due. The waits of the workers and the GUI
    // thread use std locks for the same reason: the thread checker sees through them, not through Qt's.
    HandOffQueue m_jobs;
    QThreadPool m_pool;
};

} // namespace velmo
