#include "images/ImageDecoding.h"

#include "platform/PictureCheck.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace velmo {

namespace {
    std::optional<QImage> read(QImageReader& reader, int fitSide)
    {
        reader.setAllocationLimit(ImageDecoding::allocationLimitMB);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (!size.isValid() || !ImageDecoding::withinCaps(size))
            return std::nullopt;
        if (fitSide > 0 && (size.width() > fitSide || size.height() > fitSide))
            reader.setScaledSize(size.scaled(fitSide, fitSide, Qt::KeepAspectRatio));
        QImage image = reader.read();
        if (image.isNull())
            return std::nullopt;
        return image;
    }
} // namespace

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

bool ImageDecoding::withinCaps(const QSize& size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= maxSide && size.height() <= maxSide
        && qint64(size.width()) * size.height() <= maxPixels;
}

std::optional<QImage> ImageDecoding::decode(const QByteArray& bytes, int fitSide)
{
    if (bytes.isEmpty() || !PictureCheck::admits(bytes))
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return read(reader, fitSide);
}

std::optional<QImage> ImageDecoding::decodeFile(const QString& path, int fitSide)
{
    // Only regular files: a FIFO named like a picture would block the reader forever.
    const auto file = RegularFile::open(path, RegularFile::Links::follow);
    if (!file || file->size() == 0 || !PictureCheck::admits(*file))
        return std::nullopt;
    QImageReader reader(file.get());
    return read(reader, fitSide);
}

} // namespace velmo
