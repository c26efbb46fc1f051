#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class QFile;

namespace velmo {

// Reads files that are regular files and nothing else: a FIFO, socket or device is never read (the opened
// descriptor is checked, and opening never blocks), so a hostile path can neither block the reader nor make
// it read a device. Status and reads by path also refuse a symbolic link as the last component, for entries of
// a watched folder. The files the process holds locks on (HeldFiles: the history and its log) are never opened:
// they are known by their status alone. Any thread.
namespace RegularFile {
    enum class Links { refuse, follow };

    struct Status {
        qint64 size = 0;
        qint64 modifiedNs = 0; // modification time in nanoseconds since the epoch
        quint64 device = 0;
        quint64 inode = 0;
        // One of the files the process holds locks on: it may be described, never opened.
        bool held = false;
    };

    // The entry's status (its own unless links are followed); none unless it is a regular file.
    std::optional<Status> status(const QString& path, Links links = Links::refuse);
    // The whole file; none when it cannot be opened as a regular file or holds more than `limit` bytes.
    std::optional<QByteArray> readAll(const QString& path, qint64 limit);
    // At most `count` bytes from `offset` (a negative offset counts from the end).
    std::optional<QByteArray> read(const QString& path, qint64 offset, qint64 count);
    // The file open for reading, in blocking mode; none unless the path leads to a regular file that is not held.
    // Paths from the clipboard may be links to the file the user copied, so their links are followed.
    std::unique_ptr<QFile> open(const QString& path, Links links);
} // namespace RegularFile

} // namespace velmo
