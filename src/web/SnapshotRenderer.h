#pragma once

#include <QByteArray>
#include <QFuture>
#include <QUrl>
#include <optional>

namespace velmo {

// What the page snapshot queue asks of whatever draws a page: one page at a time, answered on the GUI thread
// with a JPEG of its first screenful or with none. The program's renderer is the web helper process; tests use
// a fake.
class SnapshotRenderer {
public:
    using Picture = std::optional<QByteArray>;

    virtual ~SnapshotRenderer() = default;
    // Starts drawing `url`; the answer finishes later, or ends cancelled when abandon() comes first.
    virtual QFuture<Picture> render(const QUrl& url) = 0;
    // The running page is no longer wanted (its time ran out): stop it; its answer ends cancelled.
    virtual void abandon() = 0;
};

} // namespace velmo
