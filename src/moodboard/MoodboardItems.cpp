/*
 * Converts clips to tiles one at a time, as a chain of asynchronous steps on a job object that
 * deletes itself at the end. items() creates the job and hands out its future; next() takes one
 * clip and either adds a tile at once or starts a request whose callback continues the chain.
 * Pictures try the preview, then the thumbnail, then get a caption from the payload. Each path
 * must lead back to next() exactly once: a missed call leaves the future unanswered, a second one
 * would run two chains over the same index and result list. finish() fits the pictures into the
 * common pixel budget and answers.
 */
#include "moodboard/MoodboardItems.h"

#include "images/ImageDecoding.h"
#include "model/ClipPresentation.h"
#include "model/FileGroup.h"
#include "moodboard/MoodboardSources.h"
#include "platform/FutureReply.h"
#include "platform/UniformType.h"

#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

    // The host of a URL text, "www." removed; none when the text is no URL with a host.
    std::optional<QString> moodboardHost(const QString& text)
    {
        // Strict parsing rejects malformed text instead of repairing it. A bare "example.com"
        // parses as a path without a host and so gives none.
        const QUrl url(text.trimmed(), QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return std::nullopt;
        return MoodboardItems::withoutWww(url.host());
    }

    // The file's type conforms to one of `parents` (by its extension).
    bool moodboardFileConforms(const QUrl& url, const QStringList& parents)
    {
        // Only the last extension counts and the file is not opened; a name without a known
        // extension conforms to nothing.
        const QString extension = QFileInfo(url.path()).suffix();
        const auto type = UniformType::fromFilenameExtension(extension);
        if (!type)
            return false;
        return std::any_of(parents.begin(), parents.end(), [&](const QString& p) { return type->conformsTo(p); });
    }

    // A picture kept within the side cap, in a plain pixel format.
    QImage moodboardShrunk(const QImage& picture, double factor)
    {
        // At least one pixel a side: 10000 × 3 at factor 0.24 would otherwise get height 0 and
        // become a null image.
        const int w = std::max(1, int(picture.width() * factor));
        const int h = std::max(1, int(picture.height() * factor));
        return picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    QImage moodboardFlatten(const QImage& picture)
    {
        QImage flat = picture;
        const double pixels = double(flat.width()) * flat.height();
        // The stricter of the two caps wins. 6000 × 4000 gives 0.4 by side and about 0.41 by area,
        // so it becomes 2400 × 1600; 3000 × 3000 gives 0.8 and about 0.67, so the area decides.
        // The 1.0 prevents enlarging.
        const double factor
            = std::min({ 1.0, double(MoodboardItems::maxPictureSide) / std::max(flat.width(), flat.height()),
                std::sqrt(double(MoodboardItems::maxPicturePixels) / std::max(pixels, 1.0)) });
        if (factor < 1)
            flat = moodboardShrunk(flat, factor);
        // Converted after scaling, so that the result has one of the two formats whatever scaled()
        // returned.
        if (flat.format() != QImage::Format_ARGB32_Premultiplied && flat.format() != QImage::Format_RGB32)
            flat = flat.convertToFormat(
                flat.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        // With a ratio of 1 the picture's logical size equals its pixel size.
        flat.setDevicePixelRatio(1);
        return flat;
    }

    // The caption is the first of these that exists: the host of the page the clip came from, the
    // host of its URL, the name of its first file, the clip's source. Without a payload only the
    // source is left.
    std::optional<QString> moodboardCaption(const Clip& clip, const std::optional<ClipboardPayload>& payload)
    {
        if (payload) {
            for (const QString& type : { QStringLiteral("org.chromium.source-url"), QStringLiteral("public.url") }) {
                std::optional<QByteArray> data;
                for (const ClipboardPayload::Item& item : payload->items()) {
                    for (const Representation& representation : item)
                        if (representation.type == type) {
                            data = representation.data;
                            break;
                        }
                    if (data)
                        break;
                }
                // A type that is absent, or whose data holds no URL with a host, passes the turn
                // to the next type.
                if (!data)
                    continue;
                if (const auto host = moodboardHost(QString::fromUtf8(*data)))
                    return host;
            }
            const QList<QUrl> files = payload->fileURLs();
            if (!files.isEmpty())
                return QFileInfo(files.first().path()).fileName();
        }
        if (!clip.source.isEmpty())
            return clip.source;
        return std::nullopt;
    }

} // namespace

QString MoodboardItems::withoutWww(QString host) { return host.remove(QStringLiteral("www.")); }

QFuture<QList<MoodboardItem>> MoodboardItems::items(
    const QList<Clip>& clips, MoodboardSources& sources, QObject* parent)
{
    // The job belongs to `parent`. If that goes first, the promise is destroyed unfinished, which
    // cancels the future.
    auto* job = new MoodboardItems(clips.mid(0, maxItems), sources, parent);
    QFuture<QList<MoodboardItem>> future = job->m_promise.future();
    job->m_promise.start();
    // Start from the event loop, so that a caller always gets its future before the answer.
    QTimer::singleShot(0, job, [job] { job->next(); });
    return future;
}

MoodboardItems::MoodboardItems(QList<Clip> clips, MoodboardSources& sources, QObject* parent)
    : QObject(parent)
    , m_clips(std::move(clips))
    , m_sources(sources)
{
}

void MoodboardItems::finish()
{
    // Link pictures count towards the budget like picture tiles; swatches and text cards cost
    // nothing.
    double total = 0;
    for (const MoodboardItem& item : m_result) {
        if (const auto* image = std::get_if<MoodboardItem::Image>(&item.content))
            total += double(image->picture.width()) * image->picture.height();
        else if (const auto* link = std::get_if<MoodboardItem::Link>(&item.content); link && link->picture)
            total += double(link->picture->width()) * link->picture->height();
    }
    if (total > maxBoardPixels) {
        // The square root turns an area ratio into a side factor. Sixty pictures of 2000 × 2000
        // make 240 million pixels, so the factor is about 0.447 and each shrinks to about 894 ×
        // 894.
        const double factor = std::sqrt(maxBoardPixels / total);
        for (MoodboardItem& item : m_result) {
            if (auto* image = std::get_if<MoodboardItem::Image>(&item.content))
                image->picture = moodboardShrunk(image->picture, factor);
            else if (auto* link = std::get_if<MoodboardItem::Link>(&item.content); link && link->picture)
                link->picture = moodboardShrunk(*link->picture, factor);
        }
    }
    m_promise.addResult(m_result);
    m_promise.finish();
    // Deferred, because this runs inside the job's own methods and callbacks.
    deleteLater();
}

void MoodboardItems::next()
{
    if (m_index >= m_clips.size()) {
        finish();
        return;
    }
    // The index moves on before any request starts, so a callback can simply call next(). The clip
    // is a copy that the callbacks capture.
    const Clip clip = m_clips[m_index++];
    // A case that leaves with break is done and reaches the next() below; one that returns has
    // passed that duty to a callback or another method.
    switch (clip.kind) {
    case ClipKind::text: {
        // Code is never read as a colour, so a snippet that is just a hex value stays a text card.
        if (!clip.isCode)
            if (const auto rgb = ClipPresentations::hexValue(clip.preview)) {
                m_result.append({ MoodboardItem::Color { *rgb & 0xFFFFFF }, std::nullopt });
                break;
            }
        const QString text = clip.preview.trimmed();
        if (!text.isEmpty())
            m_result.append({ MoodboardItem::Note { text.left(maxNoteLength), clip.isCode }, std::nullopt });
        break;
    }
    case ClipKind::link: {
        // When the preview has no host, the clip's own title stands in for it.
        const QString host = moodboardHost(clip.preview).value_or(withoutWww(clip.title));
        whenSettled(m_sources.linkMeta(clip), this, [this, clip, host](const std::optional<LinkMeta>& meta) {
            QString title;
            if (meta && !meta->title.isEmpty())
                title = meta->title;
            else if (clip.linkTitle && !clip.linkTitle->isEmpty())
                title = *clip.linkTitle;
            else
                title = host;
            std::optional<QImage> picture;
            // Page pictures come from the web: decoded within the picture caps, at most the side kept.
            if (meta && meta->image)
                if (const auto image = ImageDecoding::decode(*meta->image, maxPictureSide); image && !image->isNull())
                    picture = moodboardFlatten(*image);
            m_result.append({ MoodboardItem::Link { picture, title, host }, std::nullopt });
            next();
        });
        return;
    }
    case ClipKind::image:
        pictureRoad(clip);
        return;
    case ClipKind::file:
        // A line break in the preview marks a group of files; a single file holds just its URL.
        if (clip.preview.contains(QLatin1Char('\n'))) {
            fileGroup(FileGroup::urls(clip.preview));
            return;
        } else {
            const QUrl url(clip.preview);
            if (url.isValid() && url.isLocalFile()
                && moodboardFileConforms(url, { QStringLiteral("public.image"), QStringLiteral("public.movie") })) {
                pictureRoad(clip);
                return;
            }
        }
        // A single file that is no local picture or film adds no tile.
        break;
    case ClipKind::video:
        thumbnailRoad(clip);
        return;
    }
    next();
}

// The preview comes first and the thumbnail is the fallback; both end in addPicture(), or the clip
// is skipped.
void MoodboardItems::pictureRoad(const Clip& clip)
{
    whenSettled(m_sources.previewImage(clip), this, [this, clip](const std::optional<QImage>& picture) {
        if (picture && !picture->isNull())
            addPicture(clip, *picture);
        else
            thumbnailRoad(clip);
    });
}

void MoodboardItems::thumbnailRoad(const Clip& clip)
{
    whenSettled(m_sources.thumbnail(clip), this, [this, clip](const std::optional<QImage>& picture) {
        if (picture && !picture->isNull())
            addPicture(clip, *picture);
        else
            next();
    });
}

void MoodboardItems::addPicture(const Clip& clip, const QImage& picture)
{
    const QImage flat = moodboardFlatten(picture);
    // The payload is needed only for the caption, so the tile is added even when none comes. The
    // callback holds the reduced picture, not the one passed in.
    whenSettled(m_sources.payload(clip.id), this, [this, clip, flat](const std::optional<ClipboardPayload>& payload) {
        m_result.append({ MoodboardItem::Image { flat }, moodboardCaption(clip, payload) });
        next();
    });
}

// Handles one file per call: the callback calls this again with the remaining URLs, so thumbnails
// are requested one by one and tiles keep the file order.
void MoodboardItems::fileGroup(QList<QUrl> urls)
{
    while (!urls.isEmpty()) {
        // The request count belongs to the job, so all groups share the limit of 120, and failed
        // thumbnails use it up too.
        if (m_result.size() >= maxTiles || m_fileRequests >= 2 * maxTiles)
            break;
        const QUrl url = urls.takeFirst();
        if (!moodboardFileConforms(url, { QStringLiteral("public.image") }))
            continue;
        ++m_fileRequests;
        whenSettled(m_sources.fileThumbnail(url, fileThumbnailSide, 1, fileThumbnailTimeout), this,
            [this, url, urls](const std::optional<QImage>& picture) {
                if (picture && !picture->isNull())
                    m_result.append(
                        { MoodboardItem::Image { moodboardFlatten(*picture) }, QFileInfo(url.path()).fileName() });
                fileGroup(urls);
            });
        return;
    }
    next();
}

} // namespace velmo
