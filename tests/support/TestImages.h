#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace velmo::test {

// The picture as the bytes of a file in `format` ("PNG", "WEBP", ...); empty when Qt cannot write it.
inline QByteArray encodedBytes(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        return {};
    return bytes;
}

// The picture as a PNG file's bytes.
inline QByteArray pngBytes(const QImage& image) { return encodedBytes(image, "PNG"); }

// A real PNG of its own size, filled with one colour.
inline QByteArray pngOf(int width, int height, const QColor& colour = QColor(40, 120, 200))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return pngBytes(image);
}

} // namespace velmo::test
