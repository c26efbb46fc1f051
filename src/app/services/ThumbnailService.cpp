/*
 * Answers requests for item pictures from memory when it can, and otherwise from the store, a
 * picture maker or a video's first frame, as futures. A thumbnail request joins the waiters of its
 * item; the first one starts a load, whose bytes are decoded on the thread pool and brought back
 * to this object's thread, where one delivery answers every waiter and fills the cache. Previews
 * follow a shorter path of their own, without shared waiters. The caches, the waiter table and the
 * set of items already considered for a rebuild are touched only on the object's thread, so they
 * need no lock.
 */
#include "app/services/ThumbnailService.h"

#include "app/services/ItemPictures.h"
#include "images/ImageDecoding.h"
#include "model/ClipPresentation.h"
#include "platform/FutureReply.h"
#include "platform/PrivateTempDir.h"
#include "platform/UniformType.h"
#include "platform/VideoFrameReader.h"
#include "store/HistoryStore.h"

#include <QFile>
#include <QtConcurrent>

namespace velmo {

namespace {
    // Gives an answer known at once the same future type as a loaded one. The order matters: a
    // result added after finish() would be ignored.
    template <typename T> QFuture<T> ready(T value)
    {
        QPromise<T> promise;
        promise.start();
        promise.addResult(std::move(value));
        promise.finish();
        return promise.future();
    }
} // namespace

ThumbnailService::ThumbnailService(HistoryStore& store, VideoFrameReader& videos, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_videos(videos)
{
}

ThumbnailService::~ThumbnailService()
{
    // Waiting callers are answered with nothing rather than left hanging.
    for (auto& task : m_thumbnailTasks) {
        // The result goes in before finish(), since a caller reading result() from a finished
        // future without one would have no value to read.
        for (auto& waiter : task.waiters) {
            waiter->addResult(std::nullopt);
            waiter->finish();
        }
    }
}

// The pointer is held as a QPointer, so it reads as null once the maker is destroyed; load() tests
// it before each use for that reason.
void ThumbnailService::setItemPictures(ItemPictures* pictures) { m_pictures = pictures; }

bool ThumbnailService::isLowResolution(const QByteArray& bytes)
{
    // The shorter side decides: 1200 x 399 counts as low resolution, 400 x 400 does not.
    const auto size = ImageDecoding::headerSize(bytes);
    return size && std::min(size->width(), size->height()) < 400;
}

QFuture<std::optional<QImage>> ThumbnailService::thumbnail(const Clip& clip)
{
    if (auto cached = m_thumbnails.object(clip.id))
        return ready(std::optional<QImage>(*cached));
    // QPromise can only be moved, while the waiter list sits in copyable Qt containers, so each
    // promise is shared.
    auto waiter = std::make_shared<QPromise<std::optional<QImage>>>();
    waiter->start();
    // Asked before the next line, whose operator[] creates the entry and would make every load
    // look as if it were running.
    const bool running = m_thumbnailTasks.contains(clip.id);
    m_thumbnailTasks[clip.id].waiters.append(waiter);
    if (!running) {
        // True once per item for the life of the service: the mark is set when the load starts,
        // whatever it finds, and dropping the cached picture does not clear it.
        const bool first = !m_refreshedThumbnails.contains(clip.id);
        m_refreshedThumbnails.insert(clip.id);
        startLoad(clip, first);
    }
    return waiter->future();
}

void ThumbnailService::startLoad(const Clip& clip, bool first)
{
    ++m_loadCount;
    const QString id = clip.id;
    // The picture is decoded on a worker thread, and delivered on a later turn of the event loop, never inside
    // thumbnail(): a caller may still cancel then. A load that ends cancelled or failed (a frame reader that
    // gave up, or dropped the request) is delivered as no picture, so that its waiters are answered and the next
    // request loads again.
    const QFuture<std::optional<QImage>> decoded
        = load(clip, first).then(QThreadPool::globalInstance(), [](const Bytes& bytes) -> std::optional<QImage> {
              if (!bytes || bytes->isEmpty())
                  return std::nullopt;
              return ImageDecoding::decode(*bytes);
          });
    whenSettled(decoded, this, [this, id](const std::optional<QImage>& image) { deliver(id, image); });
}

void ThumbnailService::deliver(const QString& id, const std::optional<QImage>& image)
{
    // The entry is taken out before anyone is answered, so a request made from a waiter's
    // continuation starts a load of its own instead of joining a finished one.
    const Load task = m_thumbnailTasks.take(id);
    for (const auto& waiter : task.waiters) {
        // A caller that gave up (its card was reused) neither receives nor caches the picture.
        if (waiter->isCanceled() || !image) {
            waiter->addResult(std::nullopt);
        } else {
            // Cached only for a waiter still interested: with three waiters of which one
            // cancelled, the other two get the picture and it is cached; if all three cancelled,
            // the cache stays as it was.
            m_thumbnails.insert(id, *image);
            waiter->addResult(image);
        }
        waiter->finish();
    }
}

QFuture<ThumbnailService::Bytes> ThumbnailService::load(const Clip& clip, bool first)
{
    HistoryStore* store = &m_store;
    VideoFrameReader* videos = &m_videos;
    const QString id = clip.id;
    // Text marked as code skips classification, so its content cannot make it count as a picture
    // or a video.
    const ClipPresentation presentation = clip.kind == ClipKind::text && clip.isCode
        ? ClipPresentation::code
        : ClipPresentations::classify(clip.kind, clip.preview, false);
    const bool videoItem = presentation == ClipPresentation::video;
    const bool pictureItem = presentation == ClipPresentation::image;
    return continueOn(m_store.thumbnail(id), this,
        [this, store, videos, id, first, videoItem, pictureItem](
            const StoreResult<std::optional<QByteArray>>& stored) -> QFuture<Bytes> {
            // A store error, no thumbnail and an empty one are treated alike: all go on to making
            // a picture below.
            if (stored && *stored && !(*stored)->isEmpty()) {
                const QByteArray bytes = **stored;
                if (!first || !isLowResolution(bytes))
                    return ready(Bytes(bytes));
                // A rebuild that yields nothing falls back to the small stored thumbnail, so the
                // card keeps a picture.
                if (m_pictures)
                    return m_pictures->remakePicture(id).then(
                        QtFuture::Launch::Sync, [bytes](const Bytes& rebuilt) { return rebuilt ? rebuilt : bytes; });
                return continueOn(
                    store->refreshThumbnail(id), this, [bytes](const StoreResult<std::optional<QByteArray>>& rebuilt) {
                        if (rebuilt && *rebuilt && !(*rebuilt)->isEmpty())
                            return Bytes(**rebuilt);
                        return Bytes(bytes);
                    });
            }
            if (pictureItem && m_pictures)
                return m_pictures->makePicture(id);
            if (!videoItem)
                return ready(Bytes());
            // The payload is read only for videos that have no stored thumbnail. The continuation
            // itself returns a future, hence the unwrap() calls that flatten the nesting.
            return continueOn(store->payload(id), this,
                [videos](const StoreResult<std::optional<ClipboardPayload>>& payload) {
                    if (!payload || !*payload)
                        return ready(Bytes());
                    return videoThumbnail(**payload, *videos);
                })
                .unwrap();
        })
        .unwrap();
}

QFuture<ThumbnailService::Bytes> ThumbnailService::videoThumbnail(
    const ClipboardPayload& payload, VideoFrameReader& videos)
{
    if (const auto movie = payload.movie()) {
        QString extension;
        if (const auto type = UniformType::fromIdentifier(movie->type))
            extension = type->preferredFilenameExtension();
        if (extension.isEmpty())
            extension = QStringLiteral("mov");
        // The copy is removed however the read ends: with a frame, with none, on its time-out, failed or
        // cancelled.
        return PrivateTempDir::lend(QStringLiteral("VelmoThumbnail-"), extension, movie->data,
            [&videos](const QString& path) { return videos.firstFrame(path, videoFrameSide); });
    }
    // Only the first file is looked at, and a URL that is not local gives no picture.
    const QList<QUrl> urls = payload.fileURLs();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return ready(Bytes());
    return videos.firstFrame(urls.first().toLocalFile(), videoFrameSide);
}

QFuture<std::optional<QImage>> ThumbnailService::previewImage(const Clip& clip)
{
    if (auto cached = m_previews.object(clip.id))
        return ready(std::optional<QImage>(*cached));
    const QString id = clip.id;
    // Callers get this promise rather than the decoding future, so a cancelled request is noticed
    // on arrival and its picture is not cached. Two requests for one item before the first is
    // answered each read and decode it.
    auto answer = std::make_shared<QPromise<std::optional<QImage>>>();
    answer->start();
    const QFuture<std::optional<QImage>> decoded = m_store.previewImage(id).then(
        QThreadPool::globalInstance(), [](const StoreResult<std::optional<QByteArray>>& png) -> std::optional<QImage> {
            if (!png || !*png)
                return std::nullopt;
            return ImageDecoding::decode(**png);
        });
    whenReady(decoded, this, [this, id, answer](const std::optional<QImage>& image) {
        if (image && !answer->isCanceled())
            m_previews.insert(id, *image);
        answer->addResult(answer->isCanceled() ? std::nullopt : image);
        answer->finish();
    });
    return answer->future();
}

// The item's cached preview stays.
void ThumbnailService::forgetThumbnail(const QString& id) { m_thumbnails.remove(id); }

void ThumbnailService::clearCaches()
{
    m_thumbnails.clear();
    m_previews.clear();
}

void ThumbnailService::trimCaches()
{
    m_thumbnails.trim(keptThumbnails, keptThumbnailCost);
    m_previews.clear();
}

} // namespace velmo
