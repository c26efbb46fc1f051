#include "platform/RegularFile.h"

#include "platform/HeldFiles.h"
#include "platform/UniqueFd.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo::RegularFile {

namespace {

    HeldFiles::Identity identity(const struct stat& st) { return { quint64(st.st_dev), quint64(st.st_ino) }; }

    // The status of the entry, or of what its links lead to.
    std::optional<struct stat> statOf(const QByteArray& native, Links links)
    {
        struct stat st { };
        if (native.isEmpty() || native.contains('\0'))
            return std::nullopt;
        const int rc = links == Links::refuse ? ::lstat(native.constData(), &st) : ::stat(native.constData(), &st);
        if (rc != 0)
            return std::nullopt;
        return st;
    }

    // Opens without blocking on a FIFO (and, unless told, without following a final symbolic link), then
    // insists on a regular file. A held file is recognised before it is opened, and again by the opened
    // descriptor, should the path have changed in between.
    std::optional<std::pair<UniqueFd, struct stat>> openRegular(const QString& path, Links links = Links::refuse)
    {
        const QByteArray native = QFile::encodeName(path);
        const auto before = statOf(native, links);
        if (!before || HeldFiles::isHeld(identity(*before)))
            return std::nullopt;
        const int noFollow = links == Links::refuse ? O_NOFOLLOW : 0;
        UniqueFd fd(::open(native.constData(), O_RDONLY | noFollow | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!fd)
            return std::nullopt;
        struct stat st { };
        if (::fstat(fd.get(), &st) != 0)
            return std::nullopt;
        if (HeldFiles::isHeld(identity(st))) {
            HeldFiles::keepOpen(fd.release());
            return std::nullopt;
        }
        if (!S_ISREG(st.st_mode))
            return std::nullopt;
        return std::make_pair(std::move(fd), st);
    }

    bool readFully(int fd, qint64 offset, qint64 count, QByteArray& out)
    {
        out.resize(count);
        qint64 done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd, out.data() + done, size_t(count - done), off_t(offset + done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (n == 0)
                break;
            done += n;
        }
        out.resize(done);
        return true;
    }

} // namespace

std::optional<Status> status(const QString& path, Links links)
{
    const auto st = statOf(QFile::encodeName(path), links);
    if (!st || !S_ISREG(st->st_mode))
        return std::nullopt;
    return Status { qint64(st->st_size), qint64(st->st_mtim.tv_sec) * 1'000'000'000 + st->st_mtim.tv_nsec,
        quint64(st->st_dev), quint64(st->st_ino), HeldFiles::isHeld(identity(*st)) };
}

std::optional<QByteArray> readAll(const QString& path, qint64 limit)
{
    auto opened = openRegular(path);
    if (!opened)
        return std::nullopt;
    const UniqueFd& fd = opened->first;
    if (opened->second.st_size > limit)
        return std::nullopt;
    // Asking one byte more than the size shows a file that changed while it was read.
    QByteArray data;
    const qint64 size = opened->second.st_size;
    if (!readFully(fd.get(), 0, size + 1, data) || data.size() != size)
        return std::nullopt;
    return data;
}

std::optional<QByteArray> read(const QString& path, qint64 offset, qint64 count)
{
    auto opened = openRegular(path);
    if (!opened || count < 0)
        return std::nullopt;
    const UniqueFd& fd = opened->first;
    const qint64 size = opened->second.st_size;
    if (offset < 0)
        offset = std::max<qint64>(0, size + offset);
    if (offset >= size)
        return QByteArray();
    QByteArray data;
    if (!readFully(fd.get(), offset, std::min(count, size - offset), data))
        return std::nullopt;
    return data;
}

std::unique_ptr<QFile> open(const QString& path, Links links)
{
    auto opened = openRegular(path, links);
    if (!opened)
        return nullptr;
    UniqueFd& fd = opened->first;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return nullptr;
    fd.release(); // the file closes it now
    return file;
}

} // namespace velmo::RegularFile
