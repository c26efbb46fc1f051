/*
 * Chooses and vets the folder for the history. check() takes one of two paths: an existing entry
 * is judged by its type and owner, a missing one by the nearest parent that exists. It creates
 * nothing, while makeDemoFolder() really makes its folder. Failures come back as sentences, not
 * exceptions.
 */
#include "shell/HistoryFolder.h"

#include "platform/PrivateTempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo::HistoryFolder {

QString standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Velmo");
}

tl::expected<QString, QString> check(const QString& folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return tl::unexpected(QStringLiteral("The history folder has no absolute path."));
    // Cleaning also drops a trailing slash: lstat() on "/a/link/" would follow the link, on
    // "/a/link" it describes the link itself.
    const QString clean = QDir::cleanPath(folder);
    const QByteArray native = QFile::encodeName(clean);
    struct stat link { };
    if (::lstat(native.constData(), &link) == 0) {
        // lstat() described the entry itself; stat() follows a link, so its failure here usually
        // means a dangling one.
        struct stat target { };
        if (::stat(native.constData(), &target) != 0)
            return tl::unexpected(QStringLiteral("The history folder %1 leads nowhere.").arg(clean));
        if (!S_ISDIR(target.st_mode))
            return tl::unexpected(QStringLiteral("%1 is not a folder.").arg(clean));
        // A link is followed only to a folder of this user: a folder of someone else could be read by them.
        if (target.st_uid != ::getuid())
            return tl::unexpected(QStringLiteral("The history folder %1 belongs to another user.").arg(clean));
        if (S_ISLNK(link.st_mode) && link.st_uid != ::getuid())
            return tl::unexpected(QStringLiteral("The history folder %1 is a link of another user.").arg(clean));
        return clean;
    }
    // errno is still the one lstat() set, so no other call may come between. Anything but a
    // missing entry, such as a denied search of a parent, is reported.
    if (errno != ENOENT)
        return tl::unexpected(QStringLiteral("%1: %2").arg(clean, QString::fromLocal8Bit(std::strerror(errno))));
    // The folder will be made: the nearest existing parent must not let other users swap it for theirs.
    QString parent = QFileInfo(clean).path();
    // With only /home/a existing, /home/a/x/Velmo tries /home/a/x, then stops at /home/a. The root
    // ends the climb.
    while (parent != QStringLiteral("/") && !QFileInfo::exists(parent))
        parent = QFileInfo(parent).path();
    struct stat above { };
    if (::stat(QFile::encodeName(parent).constData(), &above) != 0 || !S_ISDIR(above.st_mode))
        return tl::unexpected(QStringLiteral("%1 is not a folder.").arg(parent));
    // 0022 are the write bits of group and others. The sticky bit excuses them, because it keeps
    // users from renaming or deleting entries of others: 0755 and 1777 pass, 0775 does not.
    const bool othersMayWrite = (above.st_mode & 0022) != 0 && (above.st_mode & S_ISVTX) == 0;
    // Root is accepted as owner beside this user, since system folders belong to it.
    if ((above.st_uid != ::getuid() && above.st_uid != 0) || othersMayWrite)
        return tl::unexpected(QStringLiteral("The history folder cannot be made safely in %1.").arg(parent));
    return clean;
}

tl::expected<QString, QString> makeDemoFolder()
{
    const auto base = PrivateTempDir::path();
    if (!base)
        return tl::unexpected(QStringLiteral("The private temporary folder cannot be made."));
    const QString folder
        = *base + QStringLiteral("/VelmoPreview-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // mkdir() sets the mode as it creates the folder, so there is no moment with wider access, and
    // it fails if the name already exists.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
        return tl::unexpected(QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    return folder;
}

} // namespace velmo::HistoryFolder
