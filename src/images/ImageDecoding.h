#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <optional>

namespace velmo {

// Decodes pictures from outside data within fixed bounds: the header's size is checked against the pixel
// caps before any pixel is decoded, and the reader's allocation limit backs that up. Any thread.
class ImageDecoding {
public:
    static constexpr qint64 maxPixels = 100'000'000;
    static constexpr int maxSide = 30'000;
    static constexpr int allocationLimitMB = 512;

    // The picture's pixel size from its header alone; none when there is no readable header.
    static std::optional<QSize> headerSize(const QByteArray& bytes);
    static bool withinCaps(const QSize& size);
    // The decoded picture, scaled while decoding so that it fits maxSide when given (0: full size).
    static std::optional<QImage> decode(const QByteArray& bytes, int fitSide = 0);
    static std::optional<QImage> decodeFile(const QString& path, int fitSide = 0);
};

} // namespace velmo
