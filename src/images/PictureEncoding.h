#pragma once

#include <QByteArray>
#include <QImage>

namespace velmo {

// The encodings the history keeps pictures in: PNG for pictures and previews, and for thumbnails JPEG
// (quality 90) when every pixel is opaque, else PNG. Empty bytes when encoding fails. Stateless; any thread.
class PictureEncoding {
public:
    static QByteArray png(const QImage& image);
    static QByteArray thumbnail(const QImage& image);
    static bool isOpaque(const QImage& image);
};

} // namespace velmo
