#pragma once

#include "model/ClipboardPayload.h"
#include "store/HistoryStore.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <functional>
#include <memory>
#include <optional>

namespace velmo {

// Pictures of stored items: downsampled thumbnails and previews, and the pixel-size or
// file-size detail line. Stateless; safe on any thread. Image headers are checked before decoding and every
// decode runs under QImageReader's allocation cap, so a hostile image costs nothing but its header.
class ClipImages {
public:
    static constexpr int thumbnailShortSide = HistoryStore::thumbnailShortSide;
    static constexpr qint64 maxImagePixels = HistoryStore::maxImagePixels;
    static constexpr int maxImageSide = HistoryStore::maxImageSide;

    // The payload's picture (its image data, or its one image file) scaled so that its short side is near
    // `shortSide`, never enlarged, its long side at most `longCap`, and with `maxRatio` cropped around the
    // centre to at most that aspect ratio. The orientation stored in the image is applied.
    static std::optional<QImage> scaledImage(
        const ClipboardPayload& payload, int shortSide, std::optional<double> maxRatio, int longCap);
    static std::optional<QImage> previewPicture(const ClipboardPayload& payload);
    static std::optional<QImage> fullPicture(const ClipboardPayload& payload);

    // The thumbnail's bytes (PictureEncoding::thumbnail); empty when the item has no picture or encoding fails.
    static QByteArray thumbnailData(const ClipboardPayload& payload);
    // The same for the picture file at `picturePath`, whatever its name says.
    static QByteArray thumbnailData(const QString& picturePath);

    // "W × H" for a picture, a file size for one other file, else empty.
    static QString detail(const ClipboardPayload& payload);
    // The same, for a payload whose kind is already known (finding it decodes the payload's text).
    static QString detail(const ClipboardPayload& payload, ClipKind kind);
    // The file-style byte count ("Zero KB", "532 bytes", "14 KB", "2.3 MB").
    static QString fileSizeText(qint64 bytes);

    // The one file of the payload when its extension names an image type.
    static std::optional<QString> imageFilePath(const ClipboardPayload& payload);

private:
    static std::optional<QImage> scaledImage(const std::function<std::unique_ptr<QIODevice>()>& pictureSource,
        int shortSide, std::optional<double> maxRatio, int longCap);
    static QByteArray thumbnailData(const std::function<std::unique_ptr<QIODevice>()>& pictureSource);
};

} // namespace velmo
