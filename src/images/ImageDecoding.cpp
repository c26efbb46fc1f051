/*
 * Turns picture bytes or files into images, refusing by header size before pixels are decoded.
 * decode() and decodeFile() check their input and then share one reading routine. That routine
 * sends PNGs that must shrink through PngScaler and leaves the rest to Qt's reader, which also
 * takes over when the banded read fails.
 */
#include "images/ImageDecoding.h"

#include "images/PngScaler.h"
#include "platform/PictureCheck.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTransform>
#include <mutex>

namespace velmo {

namespace {
    bool imageDecodingWithin(const QSize& size, qint64 pixelCap)
    {
        // Both limits are needed: 20,000 × 6,000 passes the side limit but has 120,000,000 pixels,
        // above the default cap.
        return size.width() > 0 && size.height() > 0 && size.width() <= ImageDecoding::maxSide
            && size.height() <= ImageDecoding::maxSide && qint64(size.width()) * size.height() <= pixelCap;
    }

    // `device` is open at the picture's first byte and seekable.
    std::optional<QImage> imageDecodingRead(QIODevice& device, int fitSide, qint64 pixelCap)
    {
        const bool png = PngScaler::isPng(device);
        ImageDecoding::applyAllocationLimit();
        QImageReader reader(&device);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (!size.isValid() || !imageDecodingWithin(size, pixelCap))
            return std::nullopt;
        const bool smaller = fitSide > 0 && (size.width() > fitSide || size.height() > fitSide);
        // Rounding can flatten a thin picture: 10,000 × 10 fitted to 100 gives 100 × 0, which
        // expandedTo() raises to 100 × 1. The size applies before any turn, and since the fit area
        // is square, a quarter turn still fits.
        const QSize scaled
            = smaller ? size.scaled(fitSide, fitSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)) : size;
        // Qt's PNG reader decodes the whole picture before it scales it; the banded reader holds one row.
        if (smaller && png) {
            // Taken before the device is rewound under this reader. PngScaler does not apply the
            // orientation, so it is applied to its result here; the other paths leave that to
            // setAutoTransform.
            const QImageIOHandler::Transformations orientation = reader.transformation();
            if (device.seek(0)) {
                if (auto banded = PngScaler::read(device, scaled))
                    return ImageDecoding::oriented(std::move(*banded), orientation);
            }
            // Interlaced or damaged: a fresh reader decodes it whole, within the allocation limit.
            if (!device.seek(0))
                return std::nullopt;
            QImageReader whole(&device);
            whole.setAutoTransform(true);
            whole.setScaledSize(scaled);
            QImage image = whole.read();
            if (image.isNull())
                return std::nullopt;
            return image;
        }
        if (smaller)
            reader.setScaledSize(scaled);
        QImage image = reader.read();
        if (image.isNull())
            return std::nullopt;
        return image;
    }
} // namespace

void ImageDecoding::applyAllocationLimit()
{
    // Once: readers on other threads read the limit while they decode.
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(allocationLimitMB); });
}

// Reports the size without judging it; callers compare it with withinCaps() themselves.
std::optional<QSize> ImageDecoding::headerSize(const QByteArray& bytes)
{
    if (!PictureCheck::admits(bytes))
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid())
        return std::nullopt;
    return size;
}

bool ImageDecoding::withinCaps(const QSize& size) { return imageDecodingWithin(size, maxPixels); }

std::optional<QImage> ImageDecoding::decode(const QByteArray& bytes, int fitSide, qint64 pixelCap)
{
    if (bytes.isEmpty() || !PictureCheck::admits(bytes))
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return imageDecodingRead(buffer, fitSide, pixelCap);
}

std::optional<QImage> ImageDecoding::decodeFile(const QString& path, int fitSide, qint64 maxBytes)
{
    // Only regular files: a FIFO named like a picture would block the reader forever.
    const auto file = RegularFile::open(path, RegularFile::Links::follow);
    // The file's size is tested before its content is looked at, so an oversized file costs no
    // reading.
    if (!file || file->size() == 0 || file->size() > maxBytes || !PictureCheck::admits(*file))
        return std::nullopt;
    return imageDecodingRead(*file, fitSide, maxPixels);
}

QImage ImageDecoding::oriented(QImage image, QImageIOHandler::Transformations orientation)
{
    if (orientation == QImageIOHandler::TransformationNone)
        return image;
    // This value is mirror, flip and the 90 degree turn combined: 180 + 90 = 270. Handling it
    // first does it in one turn instead of two steps.
    if (orientation == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    // Mirroring comes before the quarter turn; swapping them would give a different picture when
    // only one of mirror and flip is set.
    image = image.mirrored(
        orientation & QImageIOHandler::TransformationMirror, orientation & QImageIOHandler::TransformationFlip);
    if (orientation & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

} // namespace velmo
