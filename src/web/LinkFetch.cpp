/*
 * Builds a link's preview in a fixed sequence: the page is downloaded and parsed, then the picture
 * and the icon it names are downloaded and re-encoded small. A refused address, a failed page
 * download or a reply that is not HTML ends the work early with an empty value. A picture or icon
 * that fails leaves just its own field empty. Downscaling keeps no state except one process-wide
 * lock around decoding.
 */
#include "web/LinkFetch.h"

#include "platform/PictureCheck.h"
#include "web/AddressPolicy.h"
#include "web/GuardedDownload.h"
#include "web/PageMetadata.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <cmath>

namespace velmo {

namespace {

    bool linkFetchDecodable(const QByteArray& format)
    {
        static const QByteArray formats[] = { "png", "jpeg", "jpg", "gif", "webp", "bmp", "ico" };
        for (const QByteArray& known : formats) {
            if (format == known)
                return true;
        }
        return false;
    }

    // One picture is decoded at a time, so that the decoders' allocations of all fetches together stay under one cap.
    QMutex& linkFetchDecodeLock()
    {
        static QMutex lock;
        return lock;
    }

} // namespace

LinkFetch::LinkFetch(const AddressPolicy& policy, const GuardedDownload& download)
    : m_policy(policy)
    , m_download(download)
{
}

LinkMeta LinkFetch::fetch(const QUrl& url, const std::atomic<bool>* cancel) const
{
    LinkMeta meta;
    if (!m_policy.admitsUrl(url) || url.host().isEmpty())
        return meta;
    // The download vets the host (and every redirect's) before it connects.
    const auto page = m_download.download(url, pageLimit, "text/html,application/xhtml+xml", cancel);
    // Matching "html" as a substring also accepts application/xhtml+xml.
    if (!page || !page->mimeType.contains(QLatin1String("html")))
        return meta;
    // Relative addresses in the page are resolved against the address the download reports, with
    // the requested one as fallback.
    const QUrl base = page->url.isValid() ? page->url : url;
    const PageMetadata::Parsed parsed = PageMetadata::parse(PageMetadata::decode(page->body, page->charset), base);

    meta.title = parsed.title;
    meta.summary = parsed.summary;
    meta.site = parsed.site.isEmpty() ? url.host().remove(QStringLiteral("www.")) : parsed.site;
    // Set before the picture download, so a picture address counts even when fetching or decoding
    // it fails later.
    meta.ok = !parsed.title.isEmpty() || parsed.imageURL.has_value();

    if (parsed.imageURL) {
        if (const auto picture = m_download.download(*parsed.imageURL, pictureLimit, "image/*", cancel))
            meta.image = downscale(picture->body, pictureSide, Encoding::jpeg);
    }
    const QUrl icon = parsed.iconURL ? *parsed.iconURL : base.resolved(QUrl(QStringLiteral("/favicon.ico")));
    if (icon.isValid() && !icon.isRelative()) {
        if (const auto bytes = m_download.download(icon, iconLimit, "image/*", cancel))
            meta.icon = downscale(bytes->body, iconSide, Encoding::png);
    }
    return meta;
}

std::optional<QByteArray> LinkFetch::downscale(const QByteArray& data, int maxPixels, Encoding encoding)
{
    if (data.isEmpty() || maxPixels <= 0 || !PictureCheck::admits(data))
        return std::nullopt;
    QBuffer source;
    source.setData(data);
    if (!source.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&source);
    // The reader was given no format, so this one is detected from the content; unrecognised data
    // yields an empty name, which is not in the list.
    if (!linkFetchDecodable(reader.format()))
        return std::nullopt;
    // The size comes from the header; nothing is decoded before it passes.
    const QSize size = reader.size();
    // The product is formed in 64 bits because two large int sides could overflow; 10000 x 10000
    // is exactly the limit and passes.
    if (size.width() <= 0 || size.height() <= 0 || qint64(size.width()) * size.height() > maxPixelCount)
        return std::nullopt;
    reader.setAutoTransform(true);
    const int longer = std::max(size.width(), size.height());
    if (longer > maxPixels) {
        // A 4000 x 3000 picture at 720 gives factor 0.18 and size 720 x 540. For 10000 x 2 the
        // short side rounds to 0, so it is raised to 1. Smaller pictures are never enlarged.
        const double factor = double(maxPixels) / longer;
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * factor))),
            std::max(1, int(std::lround(size.height() * factor)))));
    }
    QImage image;
    {
        QMutexLocker lock(&linkFetchDecodeLock());
        image = reader.read();
    }
    if (image.isNull())
        return std::nullopt;
    // Catches a decoded image that still exceeds the limit despite the requested size.
    if (image.width() > maxPixels || image.height() > maxPixels)
        image = image.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QByteArray out;
    QBuffer target(&out);
    if (!target.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&target, encoding == Encoding::jpeg ? "jpeg" : "png");
    if (encoding == Encoding::jpeg)
        writer.setQuality(82);
    if (!writer.write(image))
        return std::nullopt;
    return out;
}

} // namespace velmo
