/*
 * Turns a clipboard payload's picture into a size-limited image, an encoded thumbnail or a short
 * detail text. Sources are passed as functions that open a device, because scaledImage() may need
 * to start again on a fresh one. It checks the size the header declares before decoding pixels,
 * shrinks, orients and then crops; the preview, full-size and thumbnail calls differ only in the
 * limits they hand it. The detail text reads dimensions from the header alone and falls back to a
 * byte count for files.
 */
#include "store/ClipImages.h"

#include "images/ImageDecoding.h"
#include "images/PictureEncoding.h"
#include "images/PngScaler.h"
#include "platform/PictureCheck.h"
#include "platform/RegularFile.h"
#include "platform/UniformType.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <cmath>

namespace velmo {

namespace {
    // An open source of the payload's picture: its image bytes, or its one image file.
    std::unique_ptr<QIODevice> pictureSource(const ClipboardPayload& payload)
    {
        // Image bytes in the payload win over a file it names. The buffer holds its own
        // QByteArray, so the device does not depend on this local.
        if (auto data = payload.imageData()) {
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(*data);
            buffer->open(QIODevice::ReadOnly);
            return buffer;
        }
        if (auto path = ClipImages::imageFilePath(payload))
            return RegularFile::open(*path, RegularFile::Links::follow);
        return nullptr;
    }

    long roundHalfAway(double v) { return std::lround(v); }
} // namespace

// Judges by the file name's suffix alone and opens nothing, so a path returned here may still fail
// to open or decode. Two or more files give no picture.
std::optional<QString> ClipImages::imageFilePath(const ClipboardPayload& payload)
{
    const QList<QUrl> urls = payload.fileURLs();
    if (urls.size() != 1)
        return std::nullopt;
    const QString path = urls.first().toLocalFile();
    const auto type = UniformType::fromFilenameExtension(QFileInfo(path).suffix());
    if (!type || !type->conformsTo(QStringLiteral("public.image")))
        return std::nullopt;
    return path;
}

std::optional<QImage> ClipImages::scaledImage(
    const ClipboardPayload& payload, int shortSide, std::optional<double> maxRatio, int longCap)
{
    return scaledImage([&payload] { return pictureSource(payload); }, shortSide, maxRatio, longCap);
}

// Returns nullopt when the source cannot be opened, is refused, exceeds the limits or does not
// decode. The result is never larger than the original.
std::optional<QImage> ClipImages::scaledImage(const std::function<std::unique_ptr<QIODevice>()>& pictureSource,
    int shortSide, std::optional<double> maxRatio, int longCap)
{
    ImageDecoding::applyAllocationLimit();
    std::unique_ptr<QIODevice> source = pictureSource();
    if (!source || !PictureCheck::admits(*source))
        return std::nullopt;
    const bool png = PngScaler::isPng(*source);
    QImageReader reader(source.get());
    reader.setAutoTransform(true);
    const QSize raw = reader.size();
    if (!raw.isValid() || raw.width() <= 0 || raw.height() <= 0)
        return std::nullopt;
    // 64-bit sides keep the product below from overflowing int.
    const qint64 w = raw.width();
    const qint64 h = raw.height();
    if (w * h > maxImagePixels || w > maxImageSide || h > maxImageSide)
        return std::nullopt;
    const qint64 longer = std::max(w, h);
    const qint64 shorter = std::min(w, h);
    // The long side that brings the short side to shortSide: 4000 × 3000 with shortSide 300 wants
    // 400, giving 400 × 300. The smallest of this, longCap and the original long side wins: 5000 ×
    // 100 wants 15000, but a longCap of 4096 gives 4096 × 82.
    const qint64 wanted = qint64(std::ceil(double(shortSide) * double(longer) / double(shorter)));
    const qint64 largest = std::max<qint64>(1, std::min({ qint64(longCap), longer, wanted }));
    QSize scaled { int(w), int(h) };
    if (largest < longer) {
        const double scale = double(largest) / double(longer);
        // Each side is kept at 1 or more, since a very thin picture's short side could round to 0.
        scaled = QSize(int(std::max<long>(1, roundHalfAway(double(w) * scale))),
            int(std::max<long>(1, roundHalfAway(double(h) * scale))));
        reader.setScaledSize(scaled);
    }
    // A PNG is read a band of rows at a time straight into the scaled size; JPEG's reader scales while it
    // decodes. Other formats (and interlaced PNGs) are decoded whole first, within the allocation limit.
    QImage image;
    // The sizes so far are those before rotation, and so is the scaled size. Reading through the
    // reader applies the orientation by itself; the banded path bypasses the reader and has to
    // apply it separately.
    const QImageIOHandler::Transformations orientation = reader.transformation();
    // Reading the header has moved the position, so the band reader needs the source rewound.
    if (png && source->seek(0)) {
        if (auto banded = PngScaler::read(*source, scaled)) {
            image = ImageDecoding::oriented(std::move(*banded), orientation);
        } else {
            // The reader has looked at the source already: a fresh one decodes it whole.
            source = pictureSource();
            if (!source)
                return std::nullopt;
            QImageReader whole(source.get());
            // The new reader knows none of the earlier settings, so orientation and scaled size
            // are set again.
            whole.setAutoTransform(true);
            if (scaled != QSize(int(w), int(h)))
                whole.setScaledSize(scaled);
            image = whole.read();
        }
    } else {
        image = reader.read();
    }
    if (image.isNull())
        return std::nullopt;
    // Cropping follows orientation, so the ratio is that of the picture as seen. It keeps the
    // middle: 1000 × 200 with a ratio of 2.2 becomes 440 wide, starting at x = 280. Tall pictures
    // lose top and bottom likewise.
    if (maxRatio) {
        const int W = image.width();
        const int H = image.height();
        QRect crop(0, 0, W, H);
        if (double(W) / double(H) > *maxRatio) {
            const int newWidth = int(roundHalfAway(*maxRatio * H));
            crop = QRect(int(roundHalfAway((W - newWidth) * 0.5)), 0, newWidth, H);
        } else if (double(H) / double(W) > *maxRatio) {
            const int newHeight = int(roundHalfAway(*maxRatio * W));
            crop = QRect(0, int(roundHalfAway((H - newHeight) * 0.5)), W, newHeight);
        }
        if (crop != image.rect()) {
            QImage cut = image.copy(crop);
            // If the copy fails, the uncropped picture is returned instead of none.
            if (!cut.isNull())
                image = std::move(cut);
        }
    }
    return image;
}

std::optional<QImage> ClipImages::previewPicture(const ClipboardPayload& payload)
{
    return scaledImage(payload, 1100, std::nullopt, 6000);
}

std::optional<QImage> ClipImages::fullPicture(const ClipboardPayload& payload)
{
    // The wanted long side is at least a million here, so only 8192 and the picture's own size
    // limit the result.
    return scaledImage(payload, 1'000'000, std::nullopt, 8192);
}

QByteArray ClipImages::thumbnailData(const ClipboardPayload& payload)
{
    return thumbnailData([&payload] { return pictureSource(payload); });
}

QByteArray ClipImages::thumbnailData(const QString& picturePath)
{
    return thumbnailData([&picturePath] { return RegularFile::open(picturePath, RegularFile::Links::follow); });
}

QByteArray ClipImages::thumbnailData(const std::function<std::unique_ptr<QIODevice>()>& pictureSource)
{
    const auto image = scaledImage(pictureSource, thumbnailShortSide, 2.2, 4096);
    if (!image)
        return {};
    return PictureEncoding::thumbnail(*image);
}

namespace {
    QString sizeText(QIODevice* device)
    {
        if (!device || !PictureCheck::admits(*device))
            return {};
        QImageReader reader(device);
        const QSize size = reader.size();
        if (!size.isValid())
            return {};
        int w = size.width();
        int h = size.height();
        // The reader gives the stored size. This bit is set for every quarter turn, so a photo
        // stored as 4000 × 3000 and shown upright reads 3000 × 4000.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            std::swap(w, h);
        return QString::number(w) + QStringLiteral(" \u00D7 ") + QString::number(h);
    }
} // namespace

QString ClipImages::detail(const ClipboardPayload& payload) { return detail(payload, payload.kind()); }

// The given kind picks the branch, even where it differs from payload.kind(). Kinds other than
// image and file, and several files at once, give an empty text.
QString ClipImages::detail(const ClipboardPayload& payload, ClipKind kind)
{
    switch (kind) {
    case ClipKind::image: {
        const auto data = payload.imageData();
        if (!data)
            return {};
        QBuffer buffer;
        buffer.setData(*data);
        buffer.open(QIODevice::ReadOnly);
        return sizeText(&buffer);
    }
    case ClipKind::file: {
        const QList<QUrl> urls = payload.fileURLs();
        if (urls.size() != 1)
            return {};
        const QString path = urls.first().toLocalFile();
        auto file = RegularFile::open(path, RegularFile::Links::follow);
        if (!file) {
            // The history's own files are described by their status: they are never opened here.
            const auto status = RegularFile::status(path, RegularFile::Links::follow);
            return status && status->held ? fileSizeText(status->size) : QString();
        }
        // An image file whose dimensions cannot be read falls through to its byte size.
        if (imageFilePath(payload)) {
            const QString text = sizeText(file.get());
            if (!text.isEmpty())
                return text;
        }
        return fileSizeText(file->size());
    }
    default:
        return {};
    }
}

// Uses decimal units. Each limit sits where rounding would reach 1000 of the smaller unit: 999,499
// gives "999 KB", while 999,500 moves on to "1 MB".
QString ClipImages::fileSizeText(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes < 1000)
        return QString::number(bytes) + QStringLiteral(" bytes");
    auto scaled = [&](double unit, int decimals, const char* name) {
        QString number = QString::number(double(bytes) / unit, 'f', decimals);
        // Zeros are trimmed only after a decimal point: "2.00" becomes "2", but "100" stays whole.
        if (number.contains(QLatin1Char('.'))) {
            while (number.endsWith(QLatin1Char('0')))
                number.chop(1);
            if (number.endsWith(QLatin1Char('.')))
                number.chop(1);
        }
        return number + QLatin1Char(' ') + QLatin1String(name);
    };
    if (bytes < 999'500)
        return scaled(1e3, 0, "KB");
    if (bytes < 999'950'000)
        return scaled(1e6, 1, "MB");
    if (bytes < 999'995'000'000)
        return scaled(1e9, 2, "GB");
    return scaled(1e12, 2, "TB");
}

} // namespace velmo
