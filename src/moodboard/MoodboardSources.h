#pragma once

#include "model/Clip.h"
#include "model/ClipboardPayload.h"
#include "model/LinkMeta.h"

#include <QFuture>
#include <QImage>
#include <QUrl>
#include <chrono>
#include <optional>

namespace velmo {

// What turning history items into moodboard tiles asks of the application model: an item's large picture,
// its stored thumbnail, its link page data, its stored contents, and a file's thumbnail. Every future
// answers exactly once (with nothing on any failure); results are taken on the GUI thread.
class MoodboardSources {
public:
    virtual ~MoodboardSources() = default;
    virtual QFuture<std::optional<QImage>> previewImage(const Clip& clip) = 0;
    virtual QFuture<std::optional<QImage>> thumbnail(const Clip& clip) = 0;
    virtual QFuture<std::optional<LinkMeta>> linkMeta(const Clip& clip) = 0;
    virtual QFuture<std::optional<ClipboardPayload>> payload(const QString& id) = 0;
    virtual QFuture<std::optional<QImage>> fileThumbnail(
        const QUrl& url, double side, double scale, std::chrono::milliseconds timeout)
        = 0;
};

} // namespace velmo
