#pragma once

#include "support/TempDir.h"
#include "support/TestImages.h"

#include <QFile>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmo::test {

// How far the resident memory of a child process rose while it ran `work`, in KiB; none when the child did not
// finish within `waitSeconds` (it is killed) or failed. The child is a fork of this process, so `work` sees
// everything set up so far; it must not need another thread of this process.
inline std::optional<long> peakGrowthInChildKiB(const std::function<void()>& work, int waitSeconds = 60)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        ::close(fds[0]);
        rusage before {};
        ::getrusage(RUSAGE_SELF, &before);
        work();
        rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        const long growth = after.ru_maxrss - before.ru_maxrss;
        const bool written = ::write(fds[1], &growth, sizeof growth) == sizeof growth;
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < waitSeconds * 20 && done == 0; ++i) {
        done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0)
            ::usleep(50'000);
    }
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    long growth = 0;
    const bool read = done == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0
        && ::read(fds[0], &growth, sizeof growth) == sizeof growth;
    ::close(fds[0]);
    if (!read)
        return std::nullopt;
    return growth;
}

} // namespace velmo::test

namespace velmo::test {

// Every road that `roadsTaking` counts (how many take the picture at a path) takes a sound picture, `roads` of
// them, and refuses each fixture picture whose text, suggested-palette or other ancillary chunk claims 1.5 GiB
// the file does not hold, or whose BMP header claims 378 MB of pixels in 56 bytes, before a decoder reserves the
// claim: measured in a child process, whose peak memory
// would otherwise rise by the claim.
inline void expectClaimingPicturesRefused(const std::function<int(const QString&)>& roadsTaking, int roads)
{
    TempDir dir;
    QFile sound(dir.filePath(QStringLiteral("sound.png")));
    ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
    sound.write(pngOf(1, 1));
    sound.close();
    ASSERT_EQ(roadsTaking(sound.fileName()), roads);

    for (const char* name : { "text-claims-1.5GiB.png", "ztxt-claims-1.5GiB.png", "itxt-claims-1.5GiB.png",
             "splt-claims-1.5GiB.png", "bmp-claims-94MP.bmp" }) {
        SCOPED_TRACE(name);
        const auto growth = peakGrowthInChildKiB([&] {
            if (roadsTaking(QStringLiteral(VELMO_FIXTURES "/pictures/") + QString::fromLatin1(name)) != 0)
                ::_exit(2);
        });
        ASSERT_TRUE(growth.has_value()) << "the child failed: a road took the picture, or it did not finish";
        EXPECT_LT(*growth, 64 * 1024) << "peak memory rose by " << *growth << " KiB";
    }
}

} // namespace velmo::test
