/*
 * Loads the payloads of a coming drag on worker threads, writes pictures and films into a fresh
 * folder, and hands the result to the GUI thread through a task it can wait on for a limited time.
 * Workers and GUI thread share the cache and the epoch under one mutex, while the current
 * preparation belongs to the GUI thread alone. Forgetting an item raises the epoch, which keeps
 * loads already under way from putting it back into the cache. Drag folders are cleared at the
 * first preparation that writes files, by age at later ones, and at destruction.
 */
#include "capture/DragPreparation.h"

#include "capture/PasteboardMerge.h"
#include "platform/PrivateTempDir.h"
#include "platform/UniformType.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <condition_variable>
#include <mutex>

#include <sys/stat.h>

namespace velmo {

namespace {

    // A film wins over any picture; otherwise the first image representation in item order is
    // taken.
    std::optional<Representation> mediaOf(const ClipboardPayload& payload)
    {
        if (auto movie = payload.movie())
            return movie;
        for (const auto& item : payload.items())
            for (const Representation& rep : item)
                if (UniformType::conforms(rep.type, QStringLiteral("public.image")))
                    return rep;
        return std::nullopt;
    }

    // The name without its extension and the extension ("" when there is none).
    std::pair<QString, QString> splitName(const QString& name)
    {
        // Only the last dot splits: "a.tar.gz" gives "a.tar" and "gz". A leading dot does not
        // count, so ".png" stays whole.
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot <= 0)
            return { name, QString() };
        return { name.left(dot), name.mid(dot + 1) };
    }
} // namespace

// Held by shared pointer and captured by the jobs, so they need no access to the object's own
// members. The mutex guards the cache and the epoch.
struct DragPreparation::Shared {
    explicit Shared(Loader loadPayload)
        : load(std::move(loadPayload))
    {
    }

    // Loads the id unless it is cached, and caches what was loaded while the item was not forgotten meanwhile.
    std::optional<ClipboardPayload> payload(const QString& id, bool useCache)
    {
        quint64 epochAtStart = 0;
        {
            const std::lock_guard lock(mutex);
            if (useCache)
                if (auto cached = cache.object(id))
                    return cached;
            epochAtStart = epoch;
        }
        // Runs without the lock, so a slow load does not block cache lookups on the GUI thread.
        auto loaded = load(id);
        if (loaded) {
            const std::lock_guard lock(mutex);
            // If the load began at epoch 4 and a forget made it 5, the payload is still returned
            // to this caller but not cached.
            if (epoch == epochAtStart)
                cache.insert(id, *loaded, loaded->byteCount());
        }
        return loaded;
    }

    // Two workers may call this at the same time, so the loader must allow concurrent calls.
    Loader load;
    std::mutex mutex;
    BoundedCache<ClipboardPayload> cache { cacheCost, cacheCount };
    // Counts forgets of any id. A forget of another item also stops a running load from being
    // cached, which costs no more than a later reload.
    quint64 epoch = 0;
    // The first preparation of this run that writes files empties the drag root first: what an earlier run
    // left (it was killed, or its files were still in use) holds copies of items that may since be deleted.
    std::once_flag rootEmptied;
};

// Hands one result from a worker to those waiting. The `done` flag covers spurious wake-ups and a
// finish that comes before the wait.
struct DragPreparation::Task {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::shared_ptr<const Prepared> result;

    void finish(std::shared_ptr<const Prepared> value)
    {
        const std::lock_guard lock(mutex);
        result = std::move(value);
        done = true;
        finished.notify_all();
    }

    // An empty optional means the time ran out, as distinct from a finished task's result.
    std::optional<std::shared_ptr<const Prepared>> wait(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, timeout, [this] { return done; }))
            return std::nullopt;
        return result;
    }
};

DragPreparation::DragPreparation(Loader loader, RootFolder root, std::function<QDateTime()> clock)
    : m_shared(std::make_shared<Shared>(std::move(loader)))
    , m_root(std::move(root))
    , m_clock(std::move(clock))
{
    m_pool.setMaxThreadCount(2);
}

DragPreparation::~DragPreparation()
{
    // Must come before the root is emptied, or a preparation still running could write files
    // afterwards.
    m_pool.waitForDone();
    // Nothing of the history stays on disk once the program ends.
    if (const auto dragRoot = m_root())
        emptyDragRoot(*dragRoot);
}

void DragPreparation::waitForWorkers() { m_pool.waitForDone(); }

void DragPreparation::run(std::function<void()> job)
{
    // Pushed before the pool is told, so the thread that starts finds a job; each push is matched
    // by one `runNext`.
    m_jobs.push(std::move(job));
    m_pool.start([this] { m_jobs.runNext(); });
}

QList<ClipboardPayload> DragPreparation::cachedPayloads(const QStringList& ids)
{
    QList<ClipboardPayload> found;
    const std::lock_guard lock(m_shared->mutex);
    for (const QString& id : ids)
        if (auto payload = m_shared->cache.object(id))
            found.append(*payload);
    return found;
}

QList<ClipboardPayload> DragPreparation::payloadsBlocking(const QStringList& ids, std::chrono::milliseconds timeout)
{
    const QList<ClipboardPayload> cached = cachedPayloads(ids);
    // Each id adds at most one payload, so equal sizes mean that none is missing.
    if (cached.size() == ids.size())
        return cached;

    // Shared with the job because this method may time out and return while the job is still
    // filling it.
    struct Box {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        QList<ClipboardPayload> payloads;
    };
    auto box = std::make_shared<Box>();
    run([shared = m_shared, box, ids] {
        for (const QString& id : ids) {
            // Passing false skips the cache lookup, so every id is loaded again and its cached
            // copy replaced.
            if (auto payload = shared->payload(id, false)) {
                const std::lock_guard lock(box->mutex);
                box->payloads.append(*payload);
            }
        }
        const std::lock_guard lock(box->mutex);
        box->finished = true;
        box->done.notify_all();
    });
    std::unique_lock lock(box->mutex);
    // The outcome is ignored on purpose of the contract: after a timeout the caller gets what has
    // arrived, for example two payloads of three. The list is copied while the lock is still held.
    box->done.wait_for(lock, timeout, [&box] { return box->finished; });
    return box->payloads;
}

void DragPreparation::prepare(const QStringList& ids)
{
    if (ids.isEmpty())
        return;
    const QDateTime now = m_clock();
    // The ids must match in order too. A preparation 599 seconds old is kept, one of 600 seconds
    // is replaced.
    if (m_current && m_current->ids == ids && m_current->made.secsTo(now) < reuseSeconds)
        return;
    auto task = std::make_shared<Task>();
    // Replacing the current preparation does not stop an older job; it runs to its end and still
    // fills the cache.
    m_current = Current { ids, now, task };
    ++m_started;
    run([shared = m_shared, root = m_root, task, ids, now] {
        auto prepared = std::make_shared<Prepared>();
        for (const QString& id : ids)
            if (auto payload = shared->payload(id, true))
                prepared->payloads.append(*payload);
        // Files are written only for a complete set, since `prepared` turns down a result with
        // payloads missing.
        if (prepared->payloads.size() == ids.size() && dragsAsFiles(prepared->payloads)) {
            if (const auto dragRoot = root()) {
                // Has to precede the creation of this run's first folder, which it would otherwise
                // delete. A second worker arriving here waits until the emptying is over.
                std::call_once(shared->rootEmptied, [&] { emptyDragRoot(*dragRoot); });
                clearOldDragFolders(*dragRoot, now);
                // A new name for each preparation keeps equal file names of two preparations
                // apart.
                const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
                if (const auto folder = PrivateTempDir::subfolder(*dragRoot, name)) {
                    prepared->files = dragItems(prepared->payloads, *folder);
                    prepared->folder = *folder;
                }
            }
        }
        // Reached also when payloads are missing or no folder could be made, so a waiting drag
        // learns of it at once instead of at its timeout.
        task->finish(std::move(prepared));
    });
}

std::shared_ptr<const DragPreparation::Prepared> DragPreparation::prepared(
    const QStringList& ids, std::chrono::milliseconds timeout, bool retry)
{
    prepare(ids);
    if (!m_current)
        return nullptr;
    // Blocks the calling thread for up to `timeout`.
    const auto waited = m_current->task->wait(timeout);
    const std::shared_ptr<const Prepared> result = waited ? *waited : nullptr;
    // Absent files are acceptable only for payloads that do not drag as files, such as a single
    // text.
    const bool usable = result && result->payloads.size() == ids.size()
        && (result->files.has_value() || !dragsAsFiles(result->payloads));
    if (!usable) {
        // Dropped so that the next call starts afresh. After a timeout the old job goes on caching
        // payloads, which makes that next preparation quicker.
        m_current.reset();
        return nullptr;
    }
    if (result->files) {
        const auto dragRoot = m_root();
        // The closing slash keeps a sibling such as "/x/drag2" from passing as part of "/x/drag".
        // Only files below the root are checked; URLs the user copied from elsewhere are left
        // alone.
        const QString rootPath = dragRoot ? QDir::cleanPath(*dragRoot) + u'/' : QString();
        for (const Item& item : *result->files) {
            for (const Representation& rep : item) {
                if (rep.type != TypeIds::fileUrl())
                    continue;
                const QString path = QDir::cleanPath(QUrl(QString::fromUtf8(rep.data)).toLocalFile());
                if (!rootPath.isEmpty() && path.startsWith(rootPath) && !QFileInfo::exists(path)) {
                    m_current.reset();
                    // Passing false limits this to one rebuild, so the whole call can wait up to
                    // twice the timeout.
                    return retry ? prepared(ids, timeout, false) : nullptr;
                }
            }
        }
    }
    return result;
}

void DragPreparation::forget(const QString& id)
{
    {
        // Eviction and the new epoch share one lock; between two separate locks a worker could
        // insert the old payload again.
        const std::lock_guard lock(m_shared->mutex);
        m_shared->cache.remove(id);
        ++m_shared->epoch;
    }
    if (!m_current || !m_current->ids.contains(id))
        return;
    // The files written for the forgotten item go with it, once its preparation has written them.
    run([task = m_current->task, root = m_root] {
        // Waits on a worker, not the GUI thread, because the folder name is known only once the
        // preparation has finished.
        const auto finished = task->wait(std::chrono::minutes(2));
        const auto dragRoot = root();
        if (finished && *finished && !(*finished)->folder.isEmpty() && dragRoot)
            PrivateTempDir::removeBelow(*dragRoot, (*finished)->folder);
    });
    m_current.reset();
}

bool DragPreparation::dragsAsFiles(const QList<ClipboardPayload>& payloads)
{
    // Several texts count as well: they become a single joined text item, and their folder stays
    // empty.
    if (payloads.size() > 1)
        return true;
    if (payloads.size() == 1)
        return payloads.first().movie().has_value() || payloads.first().imageData().has_value();
    return false;
}

QString DragPreparation::dragFileName(const ClipboardPayload& payload, const Representation& media, int position)
{
    const QList<QUrl> urls = payload.fileURLs();
    // Decoding the whole path first would turn "a%2Fb.png" into "b.png".
    if (!urls.isEmpty()) {
        // The last component of the path as written, decoded only then, so that an encoded "/" stays in it.
        const QString encoded = urls.first().path(QUrl::FullyEncoded);
        const QString name = QUrl::fromPercentEncoding(encoded.mid(encoded.lastIndexOf(u'/') + 1).toUtf8());
        if (name.contains(u'.') && PrivateTempDir::isSafeName(name))
            return name;
    }
    const bool movie = UniformType::conforms(media.type, QStringLiteral("public.movie"));
    const auto type = UniformType::fromIdentifier(media.type);
    QString extension = type ? type->preferredFilenameExtension() : QString();
    if (extension.isEmpty())
        extension = QStringLiteral("png");
    // The position counts every payload, so a PNG picture after two texts becomes "Image 3.png".
    return QStringLiteral("%1 %2.%3")
        .arg(movie ? QStringLiteral("Video") : QStringLiteral("Image"))
        .arg(position)
        .arg(extension);
}

// Each payload goes one way: media becomes a new file, a file copy keeps its URL items, and
// anything else adds its text. Media is tested first, so a file copy that carries picture data is
// written out anew.
QList<DragPreparation::Item> DragPreparation::dragItems(const QList<ClipboardPayload>& payloads, const QString& folder)
{
    // Without a folder the pictures and films are left out; nothing is ever written beside the program.
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    // Made absolute and clean so that the comparison with each file's parent folder below is like
    // with like.
    const QString cleanFolder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QSet<QString> used;
    QList<Item> media;
    QStringList texts;
    for (qsizetype i = 0; i < payloads.size(); ++i) {
        const ClipboardPayload& payload = payloads.at(i);
        if (const auto rep = mediaOf(payload)) {
            QString name = dragFileName(payload, *rep, int(i + 1));
            // Names are compared in lower case, so that "Photo.png" and "photo.png" do not collide
            // on a file system that ignores case; the second becomes "photo 2.png".
            if (used.contains(name.toLower())) {
                const auto [stem, extension] = splitName(name);
                for (int k = 2;; ++k) {
                    const QString candidate
                        = stem + u' ' + QString::number(k) + (extension.isEmpty() ? QString() : u'.' + extension);
                    if (!used.contains(candidate.toLower())) {
                        name = candidate;
                        break;
                    }
                }
            }
            used.insert(name.toLower());
            const QString path = QDir(cleanFolder).filePath(name);
            // A name that leads out of the folder, as "../x.png" would, has another parent and is
            // turned down. A payload refused here or not written is left out while the others go
            // on.
            if (folder.isEmpty() || QFileInfo(path).absolutePath() != cleanFolder
                || !PrivateTempDir::createFile(cleanFolder, name, rep->data))
                continue;
            // Carries the file URL first and the media data beside it, so a drop target can take
            // either.
            media.append(
                Item { { TypeIds::fileUrl(), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() }, *rep });
        } else if (payload.kind() == ClipKind::file) {
            for (const Item& item : payload.items())
                if (std::any_of(
                        item.begin(), item.end(), [](const Representation& r) { return r.type == TypeIds::fileUrl(); }))
                    media.append(item);
        } else if (const auto text = payload.text(); text && !text->isEmpty()) {
            texts.append(*text);
        }
    }
    QList<Item> items;
    if (!texts.isEmpty()) {
        // Rich text is added only when media goes along, and stands before the plain text. Texts
        // "a" and "b" join as "a", a line break and "b".
        Item textItem;
        if (!media.isEmpty())
            if (const auto rich = PasteboardMerge::richMerge(payloads, false))
                if (const auto rtf = rich->first({ TypeIds::rtf() }))
                    textItem.append({ TypeIds::rtf(), *rtf });
        textItem.append({ TypeIds::plainText(), texts.join(u'\n').toUtf8() });
        items.append(textItem);
    }
    items.append(media);
    return items;
}

void DragPreparation::emptyDragRoot(const QString& root)
{
    const QDir dir(root);
    // The listing is complete before the first removal. Hidden and System are needed to include
    // dot files and broken links.
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        PrivateTempDir::removeBelow(root, dir.filePath(name));
}

void DragPreparation::clearOldDragFolders(const QString& root, const QDateTime& now)
{
    const QDir dir(root);
    if (!dir.exists())
        return;
    const QDateTime cutoff = now.addSecs(-folderLifetimeSeconds);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& name : entries) {
        const QString path = dir.filePath(name);
        // `lstat` reads a link's own time rather than that of its target.
        struct stat st { };
        QDateTime modified; // the distant past when unreadable
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
            modified = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec, Qt::UTC);
        // With `now` at 12:00:00 an entry of 10:59:59 goes and one of 11:00:00 stays. An
        // unreadable time counts as old.
        if (!modified.isValid() || modified < cutoff)
            PrivateTempDir::removeBelow(root, path);
    }
}

} // namespace velmo
