#pragma once

#include "platform/FolderBookmark.h"

namespace velmo {

// Folder bookmarks as a small record of the folder's absolute path with its device and inode numbers,
// stored as JSON. Resolving finds the folder at its path, or after a rename within the same parent
// folder by its inode; a folder found elsewhere or replaced by another at the same path makes the
// bookmark stale. Any thread.
class LinuxFolderBookmark final : public FolderBookmark {
public:
    struct Record {
        QString path;
        quint64 device = 0;
        quint64 inode = 0;
    };

    std::optional<QByteArray> make(const QString& path) override;
    std::optional<Resolved> resolve(const QByteArray& bookmark) override;

    static QByteArray encode(const Record& record);
    static std::optional<Record> decode(const QByteArray& bookmark);
};

} // namespace velmo
