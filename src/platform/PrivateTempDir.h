#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <functional>
#include <optional>

namespace velmo {

// The user's private folder ($XDG_RUNTIME_DIR/velmo, else the user's cache folder's Velmo, never a name in the
// shared temporary folder that another user could take first): made 0700, and used only while it is a real folder
// (no link) owned by the user and closed to everybody else. It holds every temporary file of the program (movie
// copies for frame reading, copied pictures for their thumbnails, drag files) and the single instance's socket.
// Files are created exclusively with mode 0600 and no link is followed; removal never leaves the folder. Any thread.
namespace PrivateTempDir {
    // Where the folder belongs; made by path().
    QString location();
    // The folder, made when missing; none when it cannot be made or is not safe to use.
    std::optional<QString> path();
    // Makes `folder` (and its missing parents) when missing; true when it is a real folder owned by the user,
    // its mode set to 0700.
    bool makePrivate(const QString& folder);
    // A subfolder `name` (one path component) of `parent`, made 0700 when missing; none when it is not a real
    // folder owned by the user.
    std::optional<QString> subfolder(const QString& parent, const QString& name);
    // Writes a new file `parent`/`name` with mode 0600; fails when it exists (also as a link) or the write
    // fails, leaving nothing behind.
    bool createFile(const QString& parent, const QString& name, const QByteArray& data);
    // Whether `name` may be used as one file name inside a folder: not empty, not "." or "..", no leading "-",
    // no "/", NUL, control or format character (bidi overrides, zero-width marks), at most 255 bytes in UTF-8.
    bool isSafeName(const QString& name);
    // Writes bytes to a new file "<prefix><uuid>.<extension>" in the folder of path(), mode 0600. Only a
    // sanitised form of the extension reaches the name; none when the folder or the write fails.
    std::optional<QString> writeFile(const QString& prefix, const QString& extension, const QByteArray& bytes);
    // Writes bytes to a new file as writeFile does and hands its path to `use`; the file is removed however the
    // answer of `use` ends (with a result, with none, cancelled or failed). None when the file cannot be written.
    QFuture<std::optional<QByteArray>> lend(const QString& prefix, const QString& extension, const QByteArray& bytes,
        const std::function<QFuture<std::optional<QByteArray>>(const QString& path)>& use);
    // Keeps the ASCII letters and digits of an outside extension, lower-cased, at most 16; "bin" when nothing
    // is left.
    QString sanitisedExtension(const QString& extension);
    // Removes `entry` with everything below it, links as links, only when it lies strictly below `root`.
    bool removeBelow(const QString& root, const QString& entry);
} // namespace PrivateTempDir

} // namespace velmo
