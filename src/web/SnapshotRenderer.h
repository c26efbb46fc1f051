#pragma once

#include <QByteArray>
#include <QUrl>
#include <functional>
#include <optional>

namespace velmo {

// What the page snapshot queue asks of whatever draws a page: one page at a time, answered once on the GUI
// thread with a JPEG of its first screenful or with none. The program's renderer is the web helper process;
// tests use a fake.
class SnapshotRenderer {
public:
    using Done = std::function<void(std::optional<QByteArray>)>;

    virtual ~SnapshotRenderer() = default;
    // Starts drawing `url`; `done` is called exactly once, later, unless abandon() comes first.
    virtual void render(const QUrl& url, Done done) = 0;
    // The running page is no longer wanted (its time ran out): stop it; its `done` is never called.
    virtual void abandon() = 0;
};

} // namespace velmo
