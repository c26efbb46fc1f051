/*
 * Lends the bytes as a temporary file to the path-based request, so both kinds share one way of
 * making.
 */
#include "platform/PictureThumbnails.h"

#include "platform/PrivateTempDir.h"

namespace velmo {

QFuture<PictureThumbnails::Bytes> PictureThumbnails::pictureThumbnailOf(const QByteArray& picture)
{
    return PrivateTempDir::lend(QStringLiteral("VelmoPicture-"), QStringLiteral("img"), picture,
        [this](const QString& path) { return pictureThumbnail(path); });
}

} // namespace velmo
