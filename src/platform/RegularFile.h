#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace velmo {

// Reads files that are regular files and nothing else: a symbolic link, FIFO, socket or device is never
// opened (the last path component is not followed, and the opened descriptor is checked again), so a
// hostile entry in a watched folder can neither block the reader nor redirect it. Any thread.
namespace RegularFile {
    struct Status {
        qint64 size = 0;
        qint64 modifiedNs = 0; // modification time in nanoseconds since the epoch
        quint64 device = 0;
        quint64 inode = 0;
    };

    // The entry's own status (links not followed); none unless it is a regular file.
    std::optional<Status> status(const QString& path);
    // The whole file; none when it cannot be opened as a regular file or holds more than `limit` bytes.
    std::optional<QByteArray> readAll(const QString& path, qint64 limit);
    // At most `count` bytes from `offset` (a negative offset counts from the end).
    std::optional<QByteArray> read(const QString& path, qint64 offset, qint64 count);
} // namespace RegularFile

} // namespace velmo
