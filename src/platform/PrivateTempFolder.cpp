#include "platform/PrivateTempFolder.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

std::optional<QString> PrivateTempFolder::path()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir(base).exists())
        base = QDir::tempPath();
    return ensure(base + QStringLiteral("/velmo-") + QString::number(getuid()));
}

std::optional<QString> PrivateTempFolder::ensure(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat info { };
    // lstat: a symlink planted in a shared temp dir must not redirect our files.
    if (lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return std::nullopt;
    if ((info.st_mode & 0077) != 0 && chmod(native.constData(), 0700) != 0)
        return std::nullopt;
    return folder;
}

QString PrivateTempFolder::sanitisedExtension(const QString& extension)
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

std::optional<QString> PrivateTempFolder::writeFile(
    const QString& prefix, const QString& extension, const QByteArray& bytes)
{
    const auto folder = path();
    if (!folder)
        return std::nullopt;
    const QString file = *folder + QLatin1Char('/') + prefix + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + QLatin1Char('.') + sanitisedExtension(extension);
    const QByteArray native = QFile::encodeName(file);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return std::nullopt;
    qsizetype done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += n;
    }
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(native.constData());
        return std::nullopt;
    }
    return file;
}

} // namespace velmo
