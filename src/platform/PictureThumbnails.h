#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <optional>

namespace velmo {

// Makes the thumbnail a history item keeps of a picture from outside (a copied picture, or a copied picture file)
// without the caller, or any thread of the program, waiting on the decode, which may be slow or hostile. Every
// request is answered, at the latest when the maker shuts down. GUI thread.
class PictureThumbnails {
public:
    using Bytes = std::optional<QByteArray>;

    virtual ~PictureThumbnails() = default;
    // The thumbnail's bytes as the history stores them; none when the picture has none, is refused, or its
    // making overran its limits (or was given up when the program quit).
    virtual QFuture<Bytes> pictureThumbnail(const QString& path) = 0;

    // The same for picture bytes, handed over in a private file of their own that goes however the making ends.
    QFuture<Bytes> pictureThumbnailOf(const QByteArray& picture);
};

} // namespace velmo
