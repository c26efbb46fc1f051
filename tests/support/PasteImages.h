#pragma once

#include "model/ClipboardPayload.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

namespace velmo::test {

// A PNG of the given size; `stored` keeps it uncompressed so that its byte count is about w × h × 4.
inline QByteArray pastePng(int width, int height, bool stored = false)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 90, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", stored ? 100 : -1);
    return bytes;
}

// A small valid PNG whose header claims another size (the header's checksum is recomputed).
inline QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray png = pastePng(4, 4);
    // Signature (8), chunk length (4), "IHDR" (4), width, height.
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    quint32 crc = 0xffffffffu;
    for (int i = 12; i < 12 + 4 + 13; ++i) {
        crc ^= quint8(png.at(i));
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    qToBigEndian(crc ^ 0xffffffffu, png.data() + 12 + 4 + 13);
    return png;
}

inline ClipboardPayload picture(const QByteArray& png, const QString& type = QStringLiteral("public.png"))
{
    return ClipboardPayload({ { Representation { type, png } } });
}

inline ClipboardPayload text(const QString& value)
{
    return ClipboardPayload({ { Representation { QStringLiteral("public.utf8-plain-text"), value.toUtf8() } } });
}

inline ClipboardPayload fileItems(const QStringList& urls)
{
    QList<ClipboardPayload::Item> items;
    for (const QString& url : urls)
        items.append({ Representation { QStringLiteral("public.file-url"), url.toUtf8() } });
    return ClipboardPayload(items);
}

} // namespace velmo::test
