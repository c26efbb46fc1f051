#include "shell/SingleInstance.h"

#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <future>
#include <gtest/gtest.h>
#include <latch>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace velmo;
using velmo::test::TempDir;

namespace {

// A second launch (or a stranger) talking to the socket from another thread, as another process would.
std::future<QByteArray> send(const QString& path, const QByteArray& request)
{
    return std::async(std::launch::async, [path, request] {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(5000))
            return QByteArray("no connection");
        socket.write(request);
        socket.waitForBytesWritten(5000);
        socket.waitForReadyRead(3000);
        return socket.readAll();
    });
}

QByteArray waitFor(std::future<QByteArray>& answer)
{
    (void)QTest::qWaitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
    return answer.get();
}

class SingleInstanceTest : public ::testing::Test {
protected:
    TempDir dir;
    QString folder = dir.filePath(QStringLiteral("velmo"));
};

TEST_F(SingleInstanceTest, FirstListensInAPrivateFolderAndOnlyShowIsTaken)
{
    SingleInstance first(folder);
    ASSERT_EQ(first.start(), SingleInstance::Role::primary) << first.error().toStdString();
    QSignalSpy shows(&first, &SingleInstance::showRequested);
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0); // no group or other bits
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    auto answer = send(first.socketPath(), SingleInstance::showRequest());
    EXPECT_EQ(waitFor(answer), QByteArray("ok\n"));
    EXPECT_EQ(shows.size(), 1);

    // Anything but the one request: no answer, nothing shown.
    for (const QByteArray& request : { QByteArray("open /etc/passwd\n"), QByteArray("SHOW\n"),
             QByteArray("show\nshow\n"), QByteArray("show"), QByteArray("quit\n"), QByteArray(4096, 'x') }) {
        auto refused = send(first.socketPath(), request);
        EXPECT_EQ(waitFor(refused), QByteArray()) << request.left(20).constData();
    }
    EXPECT_EQ(shows.size(), 1);
}

TEST_F(SingleInstanceTest, ASecondLaunchAsksTheFirstAndAStaleSocketIsReplaced)
{
    // A socket file left by an instance that crashed: the next launch takes over.
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile stale(folder + QStringLiteral("/instance"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance first(folder);
    ASSERT_EQ(first.start(), SingleInstance::Role::primary) << first.error().toStdString();
    QSignalSpy shows(&first, &SingleInstance::showRequested);

    auto second = std::async(std::launch::async, [this] {
        SingleInstance other(folder);
        return other.start();
    });
    (void)QTest::qWaitFor([&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
    EXPECT_EQ(second.get(), SingleInstance::Role::secondary);
    EXPECT_EQ(shows.size(), 1);
}

// Clients that connect and never ask are dropped after two seconds, so that a full table of them cannot keep a
// later launch out.
TEST_F(SingleInstanceTest, SilentClientsAreDroppedAndALaterLaunchIsHeard)
{
    SingleInstance first(folder);
    ASSERT_EQ(first.start(), SingleInstance::Role::primary) << first.error().toStdString();
    QSignalSpy shows(&first, &SingleInstance::showRequested);
    auto silent = std::async(std::launch::async, [path = first.socketPath()] {
        std::vector<std::unique_ptr<QLocalSocket>> sockets;
        for (int i = 0; i < 8; ++i) {
            sockets.push_back(std::make_unique<QLocalSocket>());
            sockets.back()->connectToServer(path);
            if (!sockets.back()->waitForConnected(5000))
                return -1;
        }
        int closed = 0;
        for (auto& socket : sockets)
            closed += socket->state() == QLocalSocket::UnconnectedState || socket->waitForDisconnected(10000);
        return closed;
    });
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return silent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
    EXPECT_EQ(silent.get(), 8) << "every silent client is dropped";
    auto answer = send(first.socketPath(), SingleInstance::showRequest());
    EXPECT_EQ(waitFor(answer), QByteArray("ok\n"));
    EXPECT_EQ(shows.size(), 1);
}

// Launches starting at the same moment: one serves, none of the others does.
TEST_F(SingleInstanceTest, TwoFirstLaunchesCannotBothServe)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        constexpr int launches = 4;
        std::latch ready(launches);
        std::latch started(launches);
        std::vector<std::future<SingleInstance::Role>> roles;
        for (int i = 0; i < launches; ++i)
            roles.push_back(std::async(std::launch::async, [&, this] {
                SingleInstance launch(folder);
                ready.arrive_and_wait();
                // The launches that do not serve ask the one that does, whose thread answers nothing here: they
                // give up after their wait.
                const SingleInstance::Role role = launch.start();
                // Each keeps what it took until every launch has started.
                started.arrive_and_wait();
                return role;
            }));
        int serving = 0;
        for (auto& role : roles)
            serving += role.get() == SingleInstance::Role::primary;
        EXPECT_EQ(serving, 1);
    }
}

// Without a runtime folder, the instance lives in the user's own cache folder: a "velmo-<uid>" that another user
// planted in the shared temporary folder (a file, or a folder of theirs) keeps neither launch from finding the
// other.
TEST_F(SingleInstanceTest, WithoutARuntimeFolderOneInstanceHoldsInTheUsersCacheFolder)
{
    test::ScopedEnvironment environment;
    const QString shared = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(shared));
    environment.unset({ "XDG_RUNTIME_DIR" });
    environment.set("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache")))); // not made yet
    environment.set("TMPDIR", QFile::encodeName(shared));
    const QString planted = shared + QStringLiteral("/velmo-%1").arg(::getuid());
    for (const bool asFolder : { false, true }) {
        SCOPED_TRACE(asFolder ? "a folder planted" : "a file planted");
        QFile::remove(planted);
        if (asFolder) {
            ASSERT_EQ(::mkdir(QFile::encodeName(planted).constData(), 0777), 0);
            // Another user's, where the test may give it away.
            if (::getuid() == 0) {
                ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
            }
        } else {
            QFile file(planted);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        SingleInstance first;
        ASSERT_EQ(first.start(), SingleInstance::Role::primary) << first.error().toStdString();
        const QString own = QFileInfo(first.socketPath()).path();
        EXPECT_EQ(own, dir.filePath(QStringLiteral("cache/Velmo")));
        struct stat st { };
        ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::getuid());
        QSignalSpy shows(&first, &SingleInstance::showRequested);
        auto second = std::async(std::launch::async, [] {
            SingleInstance other;
            return other.start();
        });
        (void)QTest::qWaitFor(
            [&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
        EXPECT_EQ(second.get(), SingleInstance::Role::secondary);
        EXPECT_EQ(shows.size(), 1);
        if (asFolder)
            ::rmdir(QFile::encodeName(planted).constData());
    }
}

TEST_F(SingleInstanceTest, AnUnsafeFolderIsMadePrivateOrRefused)
{
    ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0777), 0);
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    {
        SingleInstance instance(folder);
        ASSERT_EQ(instance.start(), SingleInstance::Role::primary);
        struct stat st { };
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // A link planted in place of the folder is not followed.
    const QString link = dir.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(folder, link));
    SingleInstance linked(link);
    EXPECT_EQ(linked.start(), SingleInstance::Role::failed);
    EXPECT_FALSE(linked.error().isEmpty());
    // A file in place of the folder.
    const QString file = dir.filePath(QStringLiteral("file"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(SingleInstance(file).start(), SingleInstance::Role::failed);
}

} // namespace
