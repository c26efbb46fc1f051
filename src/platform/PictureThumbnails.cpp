#include "platform/PictureThumbnails.h"

#include "platform/PrivateTempDir.h"

#include <QFile>

namespace velmo {

QFuture<PictureThumbnails::Bytes> PictureThumbnails::pictureThumbnailOf(const QByteArray& picture)
{
    const auto written = PrivateTempDir::writeFile(QStringLiteral("VelmoPicture-"), QStringLiteral("img"), picture);
    if (!written)
        return QtFuture::makeReadyFuture(Bytes());
    const QString path = *written;
    // (A continuation given the future itself also runs for a failed making, which holds no result.)
    return pictureThumbnail(path)
        .then(QtFuture::Launch::Sync,
            [path](const QFuture<Bytes>& made) {
                QFile::remove(path);
                return !made.isCanceled() && made.resultCount() > 0 ? made.result() : Bytes();
            })
        .onCanceled([path]() {
            QFile::remove(path);
            return Bytes();
        });
}

} // namespace velmo
