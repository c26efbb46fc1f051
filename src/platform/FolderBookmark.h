#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace velmo {

// Makes and resolves folder bookmarks: opaque bytes the owner stores that find a chosen folder again
// and tell when it was moved or replaced since. Any thread; touches only the file system.
class FolderBookmark {
public:
    struct Resolved {
        QString path;
        bool stale = false; // the folder moved or was replaced: make a new bookmark for it
    };

    virtual ~FolderBookmark() = default;

    // A bookmark for an existing folder; none when `path` is not a readable folder.
    virtual std::optional<QByteArray> make(const QString& path) = 0;
    // The folder a bookmark leads to now; none for malformed bytes or a folder that cannot be found.
    virtual std::optional<Resolved> resolve(const QByteArray& bookmark) = 0;
};

} // namespace velmo
