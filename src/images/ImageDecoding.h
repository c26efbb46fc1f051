#pragma once

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QSize>
#include <optional>

namespace velmo {

// Decodes pictures from outside data within fixed bounds: the header's size is checked against the pixel
// caps before any pixel is decoded, and the image reader's allocation limit backs that up. A PNG asked for at a
// smaller size is read a band of rows at a time, so it never occupies its full size in memory. Any thread.
class ImageDecoding {
public:
    static constexpr qint64 maxPixels = 100'000'000;
    static constexpr int maxSide = 30'000;
    static constexpr int allocationLimitMB = 512;
    // The largest picture file read: a 100-megapixel picture stored without compression, with room to spare.
    static constexpr qint64 maxFileBytes = 512 << 20;

    // Sets the image reader's allocation limit to allocationLimitMB. The limit holds for every reader of the
    // process, so this is its one setter: the program's start calls it, and so does every decode here; code that
    // wants a smaller bound checks the header's size before it decodes.
    static void applyAllocationLimit();
    // The picture's pixel size from its header alone; none when there is no readable header.
    static std::optional<QSize> headerSize(const QByteArray& bytes);
    static bool withinCaps(const QSize& size);
    // The decoded picture, scaled while decoding so that it fits `fitSide` when given (0: full size); pictures
    // of more than `pixelCap` pixels are refused.
    static std::optional<QImage> decode(const QByteArray& bytes, int fitSide = 0, qint64 pixelCap = maxPixels);
    // A file of more than `maxBytes` is refused unread.
    static std::optional<QImage> decodeFile(const QString& path, int fitSide = 0, qint64 maxBytes = maxFileBytes);
    // The picture turned and mirrored as a stored orientation says, as the image reader does.
    static QImage oriented(QImage image, QImageIOHandler::Transformations orientation);
};

} // namespace velmo
