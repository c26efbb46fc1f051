#pragma once

#include "model/LinkMeta.h"

#include <QByteArray>
#include <QFuture>
#include <QUrl>
#include <optional>

namespace velmo {

// What the model needs of the link-preview services: a metadata fetch and the page-snapshot queue. The
// real forms (guarded download, off-screen rendering) live with the web views; both answer on the GUI thread.
class LinkPreviews {
public:
    struct SnapshotOutcome {
        bool dropped = false; // a waiting background request was pushed out by newer ones
        std::optional<QByteArray> picture; // a JPEG of the page; none when the page gave no usable picture
    };

    virtual ~LinkPreviews() = default;
    // Never fails: a refused address or failed fetch answers `ok` false with empty texts and no pictures.
    virtual QFuture<LinkMeta> fetch(const QUrl& url) = 0;
    virtual QFuture<SnapshotOutcome> enqueueSnapshot(const QUrl& url, bool backfill) = 0;
};

} // namespace velmo
