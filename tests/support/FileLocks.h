#pragma once

#include <QFile>
#include <QString>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmo::test {

// Whether some process holds a POSIX lock on the file, as another process sees it: a child is asked, since a
// process never sees its own locks, and the child's descriptor, closed as it exits, drops only the child's locks.
inline bool lockedForOthers(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        struct flock probe { };
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0;
        probe.l_len = 0; // the whole file, SQLite's lock bytes included
        const bool held = fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        ::_exit(held ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace velmo::test
