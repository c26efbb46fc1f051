/*
 * Finds a picture for a file, by its content or from the desktop's cache, and composes several
 * pictures into one stacked print. A request starts in thumbnail(), which hands a local path to
 * the generator and races the answer against the time limit. The system generator sends files with
 * PDF or video names to the helpers when those are set, and the rest to makeThumbnail() on the
 * thread pool, which chooses between the PDF renderer, the image decoder and the cache. The
 * helpers are process-wide pointers, so they must be set before the first request and stay alive
 * while requests run.
 */
#include "cards/FileThumbnails.h"

#include "images/ImageDecoding.h"
#include "platform/FutureReply.h"
#include "platform/PdfPages.h"
#include "platform/PdfRenderer.h"
#include "platform/PictureCheck.h"
#include "platform/RegularFile.h"
#include "platform/Scheduler.h"
#include "platform/VideoFrameReader.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QtConcurrent>
#include <atomic>

namespace velmo {

namespace {

    // Borrowed pointers, not owned here. They are atomic because a setter may run on one thread
    // while a pool thread reads the renderer. Null means that the route is switched off.
    std::atomic<PdfRenderer*> pdfPages { nullptr };
    std::atomic<PdfPages*> pdfPagesAway { nullptr };
    std::atomic<VideoFrameReader*> videoFramesAway { nullptr };

    // A PDF by its name alone: the generator asks on the GUI thread, where no file is read.
    bool namedLikePdf(const QString& path)
    {
        return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name()
            == QLatin1String("application/pdf");
    }

    // A video by its name alone, as a PDF above.
    bool namedLikeVideo(const QString& path)
    {
        return QMimeDatabase()
            .mimeTypeForFile(path, QMimeDatabase::MatchExtension)
            .name()
            .startsWith(QLatin1String("video/"));
    }

    // Only ever shrinks: 400 × 200 at 128 becomes 128 × 64, while 60 × 40 comes back as it is. A
    // null image becomes "none", so callers need no check of their own.
    std::optional<QImage> fitted(QImage image, int pixelSide)
    {
        if (image.isNull())
            return std::nullopt;
        if (image.width() > pixelSide || image.height() > pixelSide)
            image = image.scaled(pixelSide, pixelSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    }

} // namespace

QFuture<std::optional<QImage>> FileThumbnails::thumbnail(const QUrl& url, double side, double scale,
    std::chrono::milliseconds timeout, Scheduler& scheduler, const Generator& generator)
{
    // The fraction is cut off: 33.5 × 1.5 gives 50. The floor of 1 matters because ImageDecoding
    // takes a fit side of 0 to mean full size.
    const int pixelSide = std::max(1, static_cast<int>(side * scale));
    if (!url.isLocalFile() || !generator)
        return QtFuture::makeReadyFuture(std::optional<QImage>());
    return withTimeLimit(generator(url.toLocalFile(), pixelSide), timeout, scheduler, std::optional<QImage>());
}

FileThumbnails::Generator FileThumbnails::systemGenerator()
{
    return [](const QString& path, int pixelSide) {
        // Each pointer is loaded once, so the one tested is the one used even if the setter runs
        // in between.
        if (PdfPages* away = pdfPagesAway.load(); away && namedLikePdf(path))
            return away->firstPage(path, pixelSide);
        if (VideoFrameReader* videos = videoFramesAway.load(); videos && namedLikeVideo(path)) {
            // The frame arrives as a PNG of our own helper's making, decoded off the GUI thread.
            return videos->firstFrame(path, pixelSide)
                .then(QtFuture::Launch::Async,
                    [pixelSide](const std::optional<QByteArray>& png) -> std::optional<QImage> {
                        // No frame ends the request here; the thumbnail cache is not tried for a
                        // video that went to the reader.
                        if (!png)
                            return std::nullopt;
                        return ImageDecoding::decode(*png, pixelSide);
                    });
        }
        // Path and size are captured by value because the task runs after this call has returned.
        return QtConcurrent::run([path, pixelSide]() { return makeThumbnail(path, pixelSide); });
    };
}

std::optional<QImage> FileThumbnails::makeThumbnail(const QString& path, int pixelSide)
{
    // A folder, FIFO, socket or device has no thumbnail; nothing here ever opens one, nor the history's own
    // files (RegularFile refuses them). The file is looked at through the one descriptor opened here.
    const auto file = RegularFile::open(path, RegularFile::Links::follow);
    if (!file || file->size() == 0)
        return std::nullopt;
    // The type comes from name and content together, so a PDF under another name is still
    // recognised here, which the name test in the generator cannot do.
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(path, file.get());
    // Detecting the type may have moved the read position, and the format test needs the first
    // byte again.
    const bool decodable = file->seek(0) && !QImageReader::imageFormat(file.get()).isEmpty();
    file->close();
    if (type.name() == QLatin1String("application/pdf"))
        return pdfFirstPage(path, pixelSide);
    // An image type that no installed reader recognises goes on to the cache, where another
    // program may have left a thumbnail of it.
    if (type.name().startsWith(QLatin1String("image/")) && decodable)
        return ImageDecoding::decodeFile(path, pixelSide);
    return cachedThumbnail(path, pixelSide);
}

std::optional<QImage> FileThumbnails::pdfFirstPage(const QString& path, int pixelSide)
{
    PdfRenderer* renderer = pdfPages.load();
    if (!renderer)
        return std::nullopt;
    // The limit is 256 × 2^20 = 268,435,456 bytes, since the whole document is held in memory
    // while its page is drawn.
    const auto bytes = RegularFile::readAll(path, qint64(256) << 20);
    if (!bytes)
        return std::nullopt;
    // A missing page is turned into a null image, which fitted() reports as none, so both kinds of
    // failure end the same way.
    return fitted(renderer->firstPage(*bytes, pixelSide).value_or(QImage()), pixelSide);
}

void FileThumbnails::setPdfRenderer(PdfRenderer* renderer) { pdfPages.store(renderer); }

PdfRenderer* FileThumbnails::pdfRenderer() { return pdfPages.load(); }

void FileThumbnails::setPdfPages(PdfPages* pages) { pdfPagesAway.store(pages); }

void FileThumbnails::setVideoFrames(VideoFrameReader* frames) { videoFramesAway.store(frames); }

std::optional<QImage> FileThumbnails::cachedThumbnail(const QString& path, int pixelSide)
{
    const QFileInfo info(path);
    // The cache names an entry by the MD5 of the file's encoded URI. The encoding must match what
    // other programs hash, for example "%20" for a space, or their entries are not found.
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded());
    const QString name
        = QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex()) + ".png";
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const qint64 mtime = info.lastModified().toSecsSinceEpoch();
    // The smallest size that is large enough first, then the largest there is.
    QStringList sizes { QStringLiteral("normal"), QStringLiteral("large"), QStringLiteral("x-large"),
        QStringLiteral("xx-large") };
    // Picks the first size that needs no enlarging. For 300 pixels this is index 2, so the order
    // becomes x-large, xx-large, large, normal.
    const int needed = pixelSide <= 128 ? 0 : pixelSide <= 256 ? 1 : pixelSide <= 512 ? 2 : 3;
    QStringList order = sizes.mid(needed);
    for (int i = needed - 1; i >= 0; --i)
        order.append(sizes.at(i));
    for (const QString& size : order) {
        const QString entry = cache + QStringLiteral("/thumbnails/") + size + QLatin1Char('/') + name;
        const auto file = RegularFile::open(entry, RegularFile::Links::refuse);
        // An unusable or stale entry only skips this size; the next one may still serve.
        if (!file || !PictureCheck::admits(*file))
            continue;
        ImageDecoding::applyAllocationLimit();
        QImageReader reader(file.get(), "png");
        // The header's size is checked before read() allocates any pixels.
        if (!ImageDecoding::withinCaps(reader.size()))
            continue;
        // Fresh only when the entry records the file's present modification time (the text may follow the pixels).
        const QImage entryImage = reader.read();
        if (entryImage.text(QStringLiteral("Thumb::MTime")).toLongLong() != mtime)
            continue;
        // An entry smaller than asked for is returned at its own size, so the result may be well
        // under pixelSide.
        if (auto image = fitted(entryImage, pixelSide))
            return image;
    }
    return std::nullopt;
}

QString FileThumbnails::iconName(const QUrl& url)
{
    // Only the trailing slash marks a folder. The disk is not asked, so a folder's URL without the
    // slash gets the icon of its name's type.
    if (url.path().endsWith(QLatin1Char('/')))
        return QStringLiteral("folder");
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(url.fileName());
    if (types.isEmpty())
        return QStringLiteral("application-octet-stream");
    return types.first().iconName();
}

QImage FileThumbnails::icon(const QUrl& url, int pixelSide)
{
    const QString name = iconName(url);
    // Themes often lack the exact icon, so the search widens: the type's own icon, then its
    // generic family such as "image-x-generic", then plain data.
    QIcon themed = QIcon::fromTheme(name);
    if (themed.isNull()) {
        const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(url.fileName());
        if (!types.isEmpty())
            themed = QIcon::fromTheme(types.first().genericIconName());
    }
    if (themed.isNull())
        themed = QIcon::fromTheme(QStringLiteral("application-octet-stream"));
    QImage image = themed.pixmap(QSize(pixelSide, pixelSide)).toImage();
    if (image.isNull()) {
        // No icon theme at all: a plain sheet, so that callers always get a picture.
        image = QImage(pixelSide, pixelSide, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(240, 240, 240));
        painter.setPen(QColor(160, 160, 160));
        painter.drawRoundedRect(QRectF(pixelSide * 0.2, pixelSide * 0.1, pixelSide * 0.6, pixelSide * 0.8), 4, 4);
    }
    return image;
}

std::optional<QByteArray> FileThumbnails::stack(const QList<QImage>& images)
{
    // mid() stops at the end of a shorter list, and pictures after the third are ignored.
    const QList<QImage> used = images.mid(0, 3);
    if (used.isEmpty())
        return std::nullopt;
    // A print's sideways shift from the canvas centre in pixels, and its tilt in degrees.
    struct Slot {
        double x;
        double angle;
    };
    struct Layout {
        QList<Slot> slots;
        QSizeF box;
        QList<int> order;
    };
    // One layout for each number of pictures, found by that number less one. `order` is the
    // painting order, so the last index lies on top: { 0, 2, 1 } puts the middle print over both
    // outer ones.
    static const Layout layouts[3] = {
        { { { 0, 0 } }, { 520, 340 }, { 0 } },
        { { { -95, -6 }, { 95, 6 } }, { 330, 300 }, { 0, 1 } },
        { { { -170, -9 }, { 0, 0 }, { 170, 9 } }, { 330, 300 }, { 0, 2, 1 } },
    };
    const Layout& layout = layouts[used.size() - 1];

    QImage canvas(stackCanvas, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return std::nullopt;
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    for (const int i : layout.order) {
        const QImage& image = used.at(i);
        const Slot slot = layout.slots.at(i);
        // Fits the picture into the box, enlarging small ones too. In a 330 × 300 box, 1000 × 500
        // becomes 330 × 165; 500 × 1000 would be 660 high, so it is cut back to 150 × 300.
        const double aspect = image.height() > 0 ? double(image.width()) / image.height() : 1.0;
        double width = layout.box.width();
        double height = width / aspect;
        if (height > layout.box.height()) {
            height = layout.box.height();
            width = aspect * height;
        }
        // Shift, tilt and clip belong to this print alone; without the matching restore() they
        // would add up on the next one.
        painter.save();
        // The centre of the 720 × 420 canvas, which must follow stackCanvas if that changes.
        // Moving before rotating makes the print turn about its own centre.
        painter.translate(360 + slot.x, 210);
        // Positive angles tilt clockwise; y grows downwards here, so Qt's rotation already turns that way.
        painter.rotate(slot.angle);
        const QRectF print(-width / 2, -height / 2, width, height);
        const QRectF frame = print.adjusted(-6, -6, 6, 6);
        // A soft shadow below the frame: layered translucent outlines stand in for the blur.
        painter.setPen(Qt::NoPen);
        // Drawn from the widest outline inwards, each one less transparent: the alpha rises from 0
        // at step 14 to 11 at step 2, and the overlaps darken towards the frame.
        for (int step = 14; step > 0; step -= 2) {
            painter.setBrush(QColor(0, 0, 0, static_cast<int>(0.35 * 255 * 2 / 14.0 * (1.0 - step / 15.0))));
            painter.drawRoundedRect(frame.translated(0, 4).adjusted(-step / 2.0, -step / 2.0, step / 2.0, step / 2.0),
                12 + step / 2.0, 12 + step / 2.0);
        }
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(frame, 12, 12);
        QPainterPath clip;
        clip.addRoundedRect(print, 7, 7);
        // Set only after the frame is drawn, or the clip would cut away its 6-pixel white border.
        painter.setClipPath(clip);
        // Pale grey backs the picture, so its transparent parts do not show the white frame.
        painter.fillRect(print, QColor::fromRgbF(0.94f, 0.94f, 0.94f));
        painter.drawImage(print, image);
        painter.restore();
    }
    // The painter must let go of the canvas before it is saved.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!canvas.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

} // namespace velmo
