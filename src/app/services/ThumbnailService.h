#pragma once

#include "images/ImageCache.h"
#include "model/Clip.h"
#include "model/ClipboardPayload.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <memory>
#include <optional>

namespace velmo {

class HistoryStore;
class ItemPictures;
class VideoFrameReader;

// The model's picture service: card thumbnails from the store (shared loads per item, a one-time rebuild of
// low-resolution thumbnails, first frames of videos, the picture of an item still without its thumbnail) and
// large preview images, each in a bounded memory cache. Heavy work leaves the GUI thread; caches and bookkeeping live
// on it. GUI thread.
class ThumbnailService final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 thumbnailCacheCost = 25'165'824;
    static constexpr qsizetype thumbnailCacheCount = 100;
    static constexpr qint64 previewCacheCost = 167'772'160;
    static constexpr qsizetype previewCacheCount = 8;
    static constexpr int videoFrameSide = 560;
    // What trimCaches() keeps: the thumbnails of about a screenful of cards, and no preview.
    static constexpr qsizetype keptThumbnails = 16;
    static constexpr qint64 keptThumbnailCost = 4'194'304;

    ThumbnailService(HistoryStore& store, VideoFrameReader& videos, QObject* parent = nullptr);
    ~ThumbnailService() override;

    // What makes the thumbnail of a picture item stored without one (its making was cut short when the program
    // last quit, or the item was stored by other means than a copy); without it such an item shows none.
    void setItemPictures(ItemPictures* pictures);

    // The card's thumbnail. A caller that cancels its future before the answer gets nothing and caches nothing.
    QFuture<std::optional<QImage>> thumbnail(const Clip& clip);
    // A large picture of an item holding an image (or a single image file).
    QFuture<std::optional<QImage>> previewImage(const Clip& clip);
    // Drops the item's cached thumbnail, so that the next request reads the store again.
    void forgetThumbnail(const QString& id);
    // The memory caches are emptied, as on memory pressure.
    void clearCaches();
    // The caches shrink to what the next show of the shelf reads first (while the shelf is hidden).
    void trimCaches();

    // The picture's shorter side is under 400 pixels (from its header); false when there is no header.
    static bool isLowResolution(const QByteArray& bytes);
    // The first frame of the payload's movie, or of its first file; written to a private temporary file
    // first when the movie is held in the payload.
    static QFuture<std::optional<QByteArray>> videoThumbnail(const ClipboardPayload& payload, VideoFrameReader& videos);

    const ImageCache& thumbnails() const { return m_thumbnails; }
    // Store loads started so far, and whether one for the item is running.
    int loadCount() const { return m_loadCount; }
    bool loading(const QString& id) const { return m_thumbnailTasks.contains(id); }

private:
    using Bytes = std::optional<QByteArray>;
    struct Load {
        QList<std::shared_ptr<QPromise<std::optional<QImage>>>> waiters;
    };
    void startLoad(const Clip& clip, bool first);
    void deliver(const QString& id, const std::optional<QImage>& image);
    QFuture<Bytes> load(const Clip& clip, bool first);

    HistoryStore& m_store;
    VideoFrameReader& m_videos;
    QPointer<ItemPictures> m_pictures;
    ImageCache m_thumbnails { thumbnailCacheCount, thumbnailCacheCost };
    ImageCache m_previews { previewCacheCount, previewCacheCost };
    QHash<QString, Load> m_thumbnailTasks;
    QSet<QString> m_refreshedThumbnails;
    int m_loadCount = 0;
};

} // namespace velmo
