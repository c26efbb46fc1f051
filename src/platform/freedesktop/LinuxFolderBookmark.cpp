/*
 * Remembers a folder so that it can be found again after a rename beside its old place. make()
 * takes the folder's numbers through folderAt() and encode() writes them as JSON; resolve() reads
 * them back with decode() and compares them with what folderAt() finds now. No state is kept
 * between calls: everything needed is in the bookmark.
 */
#include "platform/freedesktop/LinuxFolderBookmark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace {
    // Written by encode() and demanded by decode(), so raising it makes every bookmark stored
    // earlier unreadable.
    constexpr int kVersion = 1;

    // The folder a path leads to (a link to a folder is followed: the user chose that place).
    std::optional<LinuxFolderBookmark::Record> folderAt(const QString& path)
    {
        const QByteArray native = QFile::encodeName(path);
        struct stat st { };
        if (native.isEmpty() || ::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return std::nullopt;
        return LinuxFolderBookmark::Record { path, quint64(st.st_dev), quint64(st.st_ino) };
    }
} // namespace

QByteArray LinuxFolderBookmark::encode(const Record& record)
{
    QJsonObject object;
    object[QStringLiteral("version")] = kVersion;
    object[QStringLiteral("path")] = record.path;
    // As text: JSON numbers are doubles and would round large inode numbers.
    object[QStringLiteral("device")] = QString::number(record.device);
    object[QStringLiteral("inode")] = QString::number(record.inode);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<LinuxFolderBookmark::Record> LinuxFolderBookmark::decode(const QByteArray& bookmark)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bookmark, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // A missing or non-numeric version reads as 0 and is refused here as well.
    if (object.value(QStringLiteral("version")).toInt() != kVersion)
        return std::nullopt;
    Record record;
    record.path = object.value(QStringLiteral("path")).toString();
    bool deviceOk = false;
    bool inodeOk = false;
    // The numbers must be strings, as encode() writes them: a JSON number gives an empty string
    // here, which fails to parse.
    record.device = object.value(QStringLiteral("device")).toString().toULongLong(&deviceOk);
    record.inode = object.value(QStringLiteral("inode")).toString().toULongLong(&inodeOk);
    if (!deviceOk || !inodeOk || !QDir::isAbsolutePath(record.path) || record.path.contains(QChar(0)))
        return std::nullopt;
    // Cleaning also drops a trailing slash, which resolve() relies on: the parent of "/a/x" is
    // "/a", but that of "/a/x/" would come out as "/a/x".
    record.path = QDir::cleanPath(record.path);
    return record;
}

std::optional<QByteArray> LinuxFolderBookmark::make(const QString& path)
{
    if (!QDir::isAbsolutePath(path))
        return std::nullopt;
    const auto record = folderAt(QDir::cleanPath(path));
    // Reading lists the folder and the execute bit lets its entries be reached; a folder lacking
    // either gets no bookmark.
    if (!record || ::access(QFile::encodeName(record->path).constData(), R_OK | X_OK) != 0)
        return std::nullopt;
    return encode(*record);
}

std::optional<FolderBookmark::Resolved> LinuxFolderBookmark::resolve(const QByteArray& bookmark)
{
    const auto record = decode(bookmark);
    if (!record)
        return std::nullopt;
    if (const auto here = folderAt(record->path)) {
        // Whatever folder stands at the old path wins, even with other numbers. With inode 12
        // recorded for "/a/x" and 40 found there, the result is "/a/x" marked stale, and the
        // folders beside it are not searched.
        const bool same = here->device == record->device && here->inode == record->inode;
        return Resolved { record->path, !same };
    }
    // Renamed within its parent folder: find it there by its numbers.
    const QFileInfo info(record->path);
    QDir parent = info.dir();
    // Links are left out because folderAt() follows them: a link to the folder would carry the
    // same numbers and could be returned in its place. Hidden folders are included, since the new
    // name may begin with a dot. A parent that is gone gives an empty list, and so no result.
    const QStringList names = parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        const auto candidate = folderAt(parent.filePath(name));
        if (candidate && candidate->device == record->device && candidate->inode == record->inode)
            return Resolved { candidate->path, true };
    }
    return std::nullopt;
}

} // namespace velmo
