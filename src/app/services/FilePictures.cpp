/*
 * Makes the thumbnail of a history item that consists of copied files and stores it under the
 * item's id. One image file gets its own picture; several files get a stack made from the first
 * three. The work runs as a chain of asynchronous replies that pass along one shared promise. Each
 * branch has to finish that promise, with or without a picture, because its future tells the
 * caller and triggers workEnded.
 */
#include "app/services/FilePictures.h"

#include "app/services/ItemPictures.h"
#include "app/services/ThumbnailService.h"
#include "platform/FutureReply.h"
#include "platform/UniformType.h"
#include "store/HistoryStore.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPromise>

namespace velmo {

FilePictures::FilePictures(HistoryStore& store, ThumbnailService& thumbnails, Tools tools, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_thumbnails(thumbnails)
    , m_tools(std::move(tools))
{
}

void FilePictures::setItemPictures(ItemPictures* pictures) { m_itemPictures = pictures; }

QFuture<void> FilePictures::makeFilePicture(const QString& id, const QList<QUrl>& urls)
{
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> future = done->future();
    // Connected before any work begins, so that workEnded also follows when the promise finishes
    // at once, as with an empty list.
    whenReady(future, this, [this, id] { Q_EMIT workEnded(id); });
    if (urls.size() == 1)
        single(id, urls.first(), done);
    else if (urls.isEmpty())
        done->finish();
    else
        several(id, urls.mid(0, 3), {}, false, done);
    return future;
}

void FilePictures::single(const QString& id, const QUrl& url, std::shared_ptr<QPromise<void>> done)
{
    const auto type = UniformType::fromFilenameExtension(QFileInfo(url.path()).suffix());
    // A folder, an unknown extension or a file that is no image ends the work without a picture.
    // The type is judged by the name alone; the file is not opened here.
    if (url.path().endsWith(QLatin1Char('/')) || !type || !type->conformsTo(QStringLiteral("public.image")))
        return done->finish();
    if (m_itemPictures) {
        // Drawn, or not, as a copied picture is (an item that has its thumbnail already keeps it).
        whenSettled(
            m_itemPictures->makePicture(id), this, [done](const std::optional<QByteArray>&) { done->finish(); });
        return;
    }
    whenReady(m_store.thumbnail(id), this, [this, id, url, done](const StoreResult<std::optional<QByteArray>>& stored) {
        // The store already made a picture of the item; a read error does not stop the work.
        if (stored && *stored && !(*stored)->isEmpty())
            return done->finish();
        whenReady(m_tools.thumbnail(url, 560, 2, timeout), this, [this, id, done](const std::optional<QImage>& image) {
            if (!image)
                return done->finish();
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            // JPEG has no alpha channel, so the picture is brought to an opaque format before it
            // is encoded.
            if (!image->convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 85))
                return done->finish();
            save(jpeg, id, done);
        });
    });
}

void FilePictures::several(
    const QString& id, QList<QUrl> urls, QList<QImage> images, bool anyReal, std::shared_ptr<QPromise<void>> done)
{
    // The number of pictures gathered so far is also the index of the next file. With three files
    // the method is entered with 0, 1, 2 and then 3 pictures, and the last entry builds the stack.
    if (images.size() == urls.size()) {
        if (!anyReal)
            return done->finish(); // icons alone make no picture
        const auto png = m_tools.stack(images);
        if (!png)
            return done->finish();
        return save(*png, id, done);
    }
    // One file after another, so a slow file delays the picture by at most one time-out each.
    const QUrl url = urls.at(images.size());
    whenReady(m_tools.thumbnail(url, 360, 2, timeout), this,
        [this, id, urls, images, anyReal, url, done](const std::optional<QImage>& image) mutable {
            // A file without a thumbnail adds its icon, which keeps the pictures in the order of
            // the files and moves the index on; without it the same file would be asked for again
            // and again. anyReal stays true once one real thumbnail has come.
            images.append(image ? *image : m_tools.icon(url));
            several(id, urls, images, anyReal || image.has_value(), done);
        });
}

void FilePictures::save(const QByteArray& bytes, const QString& id, std::shared_ptr<QPromise<void>> done)
{
    whenReady(m_store.setThumbnail(id, bytes), this, [this, id, done](const StoreResult<void>& stored) {
        // The old thumbnail is dropped before refreshWanted goes out, so that listeners which
        // reload at once do not get it. When storing fails there is no refresh, but the promise
        // still finishes.
        if (stored) {
            m_thumbnails.forgetThumbnail(id);
            Q_EMIT refreshWanted();
        }
        done->finish();
    });
}

} // namespace velmo
