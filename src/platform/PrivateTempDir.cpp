/*
 * Keeps short-lived files in a folder only its owner can enter, and removes entries without
 * following links below a given root. path() picks and secures the folder, writeFile() puts a
 * uniquely named file there through createFile(), and lend() passes such a file to asynchronous
 * work and deletes it once that work has ended. Nothing is cached, so every path() call checks the
 * folder's owner and mode again.
 */
#include "platform/PrivateTempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo::PrivateTempDir {

namespace {
    // Works depth first, because a folder can only be unlinked once empty. An entry that is
    // already gone counts as removed.
    bool removeTree(int parentFd, const char* name)
    {
        struct stat st { };
        if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        if (!S_ISDIR(st.st_mode))
            return ::unlinkat(parentFd, name, 0) == 0;
        // The entry may have been swapped for a link since fstatat; O_NOFOLLOW makes the open fail
        // then.
        const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        // On success the stream owns fd and closedir closes it; only the failure branch closes it
        // by hand.
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return false;
        }
        bool ok = true;
        while (dirent* entry = ::readdir(dir)) {
            const QByteArray child(entry->d_name);
            if (child == "." || child == "..")
                continue;
            // The call stands before "&& ok" so that one failed child doesn't keep its siblings
            // from being removed.
            ok = removeTree(::dirfd(dir), entry->d_name) && ok;
        }
        ::closedir(dir);
        return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 && ok;
    }
} // namespace

QString location()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(QStringLiteral("velmo"));
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Velmo");
}

bool makePrivate(const QString& folder)
{
    // The cache folder of a new account may not exist yet.
    QDir().mkpath(QFileInfo(folder).path());
    const QByteArray bytes = QFile::encodeName(folder);
    // EEXIST passes on to the checks below, since the folder normally remains from an earlier
    // call.
    if (::mkdir(bytes.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st { };
    // lstat: a link planted in place of the folder is refused, not followed.
    if (::lstat(bytes.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // A folder found with mode 0755, say, is narrowed to 0700; if that fails it is refused.
    return (st.st_mode & 0777) == 0700 || ::chmod(bytes.constData(), 0700) == 0;
}

std::optional<QString> path()
{
    const QString folder = location();
    if (!makePrivate(folder))
        return std::nullopt;
    return folder;
}

bool isSafeName(const QString& name)
{
    // The limit counts UTF-8 bytes, not characters: 128 times "é" makes 256 bytes and is refused.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.toUtf8().size() > 255)
        return false;
    // A leading "-" reads as an option to a program handed the name; bidi and other format characters make a
    // name show other than it is ("photo\u202Egnp.exe").
    if (name.startsWith(u'-'))
        return false;
    // Whole code points are judged, as a surrogate half alone would not show the character's
    // category.
    const QList<uint> points = name.toUcs4();
    return std::none_of(points.begin(), points.end(), [](uint c) {
        const QChar::Category category = QChar::category(char32_t(c));
        return c == u'/' || c < 0x20 || c == 0x7f || category == QChar::Other_Control
            || category == QChar::Other_Format;
    });
}

std::optional<QString> subfolder(const QString& parent, const QString& name)
{
    if (!isSafeName(name))
        return std::nullopt;
    const QString folder = QDir(parent).filePath(name);
    if (!makePrivate(folder))
        return std::nullopt;
    return folder;
}

bool createFile(const QString& parent, const QString& name, const QByteArray& data)
{
    if (!isSafeName(name))
        return false;
    const QByteArray filePath = QFile::encodeName(QDir(parent).filePath(name));
    // O_EXCL refuses a name that exists, so no file is ever overwritten or shared between two
    // writers.
    const int fd = ::open(filePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    // A short write resumes at the first unwritten byte. Empty data skips the loop and leaves an
    // empty file, which is a success.
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // close runs here only after a full write, so the branch below closes just the incomplete case
    // and never the same descriptor twice.
    const bool ok = written == data.size() && ::close(fd) == 0;
    if (!ok) {
        if (written != data.size())
            ::close(fd);
        ::unlink(filePath.constData());
    }
    return ok;
}

// Keeps ASCII letters and digits, lowercased, up to 16: ".Tar.GZ" gives "targz", and "" or "..."
// gives "bin".
QString sanitisedExtension(const QString& extension)
{
    QString clean;
    for (const QChar c : extension) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            clean.append(c.toLower());
        if (clean.size() == 16)
            break;
    }
    return clean.isEmpty() ? QStringLiteral("bin") : clean;
}

std::optional<QString> writeFile(const QString& prefix, const QString& extension, const QByteArray& bytes)
{
    const auto folder = path();
    if (!folder)
        return std::nullopt;
    // The prefix becomes part of the name createFile() checks, so one with a slash or a leading
    // "-" makes the write fail.
    const QString name
        = prefix + QUuid::createUuid().toString(QUuid::WithoutBraces) + u'.' + sanitisedExtension(extension);
    if (!createFile(*folder, name, bytes))
        return std::nullopt;
    return QDir(*folder).filePath(name);
}

QFuture<std::optional<QByteArray>> lend(const QString& prefix, const QString& extension, const QByteArray& bytes,
    const std::function<QFuture<std::optional<QByteArray>>(const QString& path)>& use)
{
    using Bytes = std::optional<QByteArray>;
    const auto file = writeFile(prefix, extension, bytes);
    // Without a file, use is never called and the caller gets a finished, empty answer.
    if (!file)
        return QtFuture::makeReadyFuture(Bytes());
    const QString lent = *file;
    // (A continuation given the future itself also runs for a failed answer, which holds no result.)
    return use(lent)
        .then(QtFuture::Launch::Sync,
            [lent](const QFuture<Bytes>& answer) {
                // Runs in whichever thread finishes the answer, and removes the file before the
                // caller sees the result.
                QFile::remove(lent);
                return !answer.isCanceled() && answer.resultCount() > 0 ? answer.result() : Bytes();
            })
        .onCanceled([lent]() {
            // Cancelling skips the step above, so the file is removed here too and the caller
            // still gets an empty answer.
            QFile::remove(lent);
            return Bytes();
        });
}

bool removeBelow(const QString& root, const QString& entry)
{
    const QString cleanRoot = QDir::cleanPath(root);
    const QString cleanPath = QDir::cleanPath(entry);
    // Paths are cleaned first and the slash is part of the match: below "/t/velmo", both
    // "/t/velmo/../x" and "/t/velmo2/x" are refused, as is the root itself.
    if (!cleanPath.startsWith(cleanRoot + u'/'))
        return false;
    // Every folder between the root and the entry is opened relative to the one before it, never through a
    // link: a link in the middle of the path would otherwise lead the removal out of the root.
    const QStringList below = cleanPath.mid(cleanRoot.size() + 1).split(u'/', Qt::SkipEmptyParts);
    if (below.isEmpty())
        return false;
    int folderFd = ::open(QFile::encodeName(cleanRoot).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    // Stops before the last part: for "a/b/c" it opens a, then b, and c is removed relative to b.
    // Only one folder stays open at a time. A missing folder on the way is a failure, unlike a
    // missing last entry.
    for (qsizetype i = 0; i + 1 < below.size(); ++i) {
        const int next = ::openat(
            folderFd, QFile::encodeName(below.at(i)).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(folderFd);
        if (next < 0)
            return false;
        folderFd = next;
    }
    const bool ok = removeTree(folderFd, QFile::encodeName(below.last()).constData());
    ::close(folderFd);
    return ok;
}

} // namespace velmo::PrivateTempDir
