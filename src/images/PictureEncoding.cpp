/*
 * Encodes images into memory, using JPEG for a thumbnail only where losing the alpha channel
 * changes nothing.
 */
#include "images/PictureEncoding.h"

#include <QBuffer>
#include <QImageWriter>

namespace velmo {

bool PictureEncoding::isOpaque(const QImage& image)
{
    // A null image counts as not opaque, so thumbnail() takes the PNG path, where the writer fails
    // and empty bytes result.
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return false;
    if (!image.hasAlphaChannel())
        return true;
    // One known layout of 32 bits per pixel makes the QRgb cast below valid for every source
    // format.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

QByteArray PictureEncoding::thumbnail(const QImage& image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    const bool opaque = isOpaque(image);
    QImageWriter writer(&buffer, opaque ? "jpeg" : "png");
    if (opaque)
        writer.setQuality(90);
    // isOpaque() has checked every alpha value, so RGB32 drops no visible information.
    if (!writer.write(opaque ? image.convertToFormat(QImage::Format_RGB32) : image))
        return {};
    return out;
}

QByteArray PictureEncoding::png(const QImage& image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return {};
    return out;
}

} // namespace velmo
