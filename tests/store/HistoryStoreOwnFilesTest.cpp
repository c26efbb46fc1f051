// The history's own files met by the program as outside files, and taken from under it: copies of the file and its
// log described while the store holds them, and the file deleted, renamed, replaced, or turned into something that
// is not a file while the program runs.
#include "HistoryStoreProcesses.h"
#include "platform/RegularFile.h"
#include "support/FileLocks.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo::test {
namespace {

    QStringList titles(const QString& path)
    {
        RawDb raw(path);
        return raw.text("SELECT group_concat(title, '|') FROM (SELECT title FROM clips ORDER BY created, rowid)")
            .split(QLatin1Char('|'));
    }

    // The program describes copied files (their size, a picture, a thumbnail) by opening them. Copies of the
    // history's own files, alone and two at a time, are described from their status alone: the store keeps its
    // locks, so another program's read leaves the log in place, and every item acknowledged is in the file after
    // a kill.
    TEST(HistoryStoreOwnFiles, CopiesOfTheHistoryFilesKeepItsLocksAndItems)
    {
        const struct {
            const char* name;
            QStringList suffixes;
        } cases[] = {
            { "the file", { "" } },
            { "its log", { "-wal" } },
            { "its shared memory", { "-shm" } },
            { "the file and its log", { "", "-wal" } },
            { "the log and the shared memory", { "-wal", "-shm" } },
            { "the file and its shared memory", { "", "-shm" } },
        };
        for (const auto& copy : cases) {
            SCOPED_TRACE(copy.name);
            TempDir dir;
            const QString path = dir.filePath(QStringLiteral("history.sqlite"));
            LineWriter writer(path);
            ASSERT_EQ(writer.store("before the copy"), "stored before the copy");
            ASSERT_TRUE(lockedForOthers(path));
            QStringList paths;
            for (const QString& suffix : copy.suffixes)
                paths << path + suffix;
            const QByteArray line = "files " + paths.join(QLatin1Char('\t')).toUtf8();
            ASSERT_EQ(writer.store(line), "stored " + line);
            EXPECT_TRUE(lockedForOthers(path));
            EXPECT_TRUE(lockedForOthers(path + QStringLiteral("-shm")));
            {
                OutsideShell reader(path);
                EXPECT_EQ(reader.run("SELECT COUNT(*) FROM clips;"), "2\ndone\n");
                reader.quit();
            }
            EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
            ASSERT_EQ(writer.store("after the outside read"), "stored after the outside read");
            writer.kill();

            RawDb raw(path);
            EXPECT_EQ(raw.text("PRAGMA integrity_check"), QStringLiteral("ok"));
            EXPECT_EQ(raw.number("SELECT COUNT(*) FROM clips"), 3);
            EXPECT_EQ(raw.number("SELECT COUNT(*) FROM clips WHERE title IN ('before the copy', 'after the outside "
                                 "read')"),
                2);
        }
    }

    // A file of the history's is told apart by its device and inode from the very first open: RegularFile answers
    // its status (with its size) and opens nothing, while any other file is read as before.
    TEST(HistoryStoreOwnFiles, ReadersOfOutsideFilesKnowTheHistoryFilesByStatus)
    {
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        auto store = HistoryStore::open(path, roomyPolicy()).takeResult();
        ASSERT_TRUE(store);
        ok((*store)->insert(textPayload(QStringLiteral("kept")), {}, {}, at(1000)));
        const QString other = dir.filePath(QStringLiteral("other.txt"));
        {
            QFile file(other);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("outside");
        }
        for (const QString& held : { path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm") }) {
            SCOPED_TRACE(held.toStdString());
            const auto status = RegularFile::status(held, RegularFile::Links::follow);
            ASSERT_TRUE(status);
            EXPECT_TRUE(status->held);
            EXPECT_EQ(status->size, QFileInfo(held).size());
            EXPECT_FALSE(RegularFile::open(held, RegularFile::Links::follow));
            EXPECT_FALSE(RegularFile::readAll(held, qint64(1) << 30));
            EXPECT_FALSE(RegularFile::read(held, 0, 16));
        }
        // A link to the history is followed to it, and known all the same.
        const QString link = dir.filePath(QStringLiteral("link.sqlite"));
        ASSERT_EQ(::symlink(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
        EXPECT_FALSE(RegularFile::open(link, RegularFile::Links::follow));
        EXPECT_FALSE(RegularFile::status(other)->held);
        EXPECT_EQ(RegularFile::readAll(other, 100), QByteArray("outside"));
        EXPECT_TRUE(lockedForOthers(path));
        store->reset();
        // The files are outside files again once the store has let go.
        EXPECT_FALSE(RegularFile::status(path)->held);
        EXPECT_TRUE(RegularFile::open(path, RegularFile::Links::follow));
    }

    // The log files removed under a running store (a cleaner, or another program that thought itself the last
    // user): the log is folded into the history and made again before the next copy is acknowledged, so a kill
    // loses nothing.
    TEST(HistoryStoreOwnFiles, RemovedLogFilesAreFoldedInBeforeTheNextCopy)
    {
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        LineWriter writer(path);
        ASSERT_EQ(writer.store("before the removal"), "stored before the removal");
        ASSERT_EQ(::unlink(QFile::encodeName(path + QStringLiteral("-wal")).constData()), 0);
        ASSERT_EQ(::unlink(QFile::encodeName(path + QStringLiteral("-shm")).constData()), 0);
        ASSERT_EQ(writer.store("after the removal"), "stored after the removal");
        writer.kill();
        EXPECT_EQ(
            titles(path), QStringList({ QStringLiteral("before the removal"), QStringLiteral("after the removal") }));
        EXPECT_EQ(RawDb(path).text("PRAGMA integrity_check"), QStringLiteral("ok"));
    }

    // The history deleted, renamed or replaced by another history while the store runs is noticed by the next
    // operation, which works in the history found at the path; the next copy answers where the history is now (told
    // once), and the same copy again is stored there. A renamed file keeps what it held, its log folded in.
    TEST(HistoryStoreOwnFiles, HistoryTakenFromItsPathIsOpenedAgainThere)
    {
        enum class Change { deleted, renamed, replaced };
        const struct {
            const char* name;
            Change change;
            QStringList before; // what the history at the path holds before the second copy
        } cases[] = {
            { "deleted", Change::deleted, {} },
            { "renamed", Change::renamed, {} },
            { "replaced", Change::replaced, { QStringLiteral("in the other history") } },
        };
        for (const auto& test : cases) {
            SCOPED_TRACE(test.name);
            TempDir dir;
            const QString path = dir.filePath(QStringLiteral("history.sqlite"));
            const QString other = dir.filePath(QStringLiteral("other.sqlite"));
            if (test.change == Change::replaced) {
                // Made and closed, as a backup put back would be.
                auto made = HistoryStore::open(other, roomyPolicy()).takeResult();
                ASSERT_TRUE(made);
                ok((*made)->insert(textPayload(QStringLiteral("in the other history")), {}, {}, at(500)));
            }
            const QByteArray movedTo = QFile::encodeName(dir.filePath(QStringLiteral("moved.sqlite")));
            auto store = HistoryStore::open(path, roomyPolicy()).takeResult();
            ASSERT_TRUE(store);
            ok((*store)->insert(textPayload(QStringLiteral("first")), {}, {}, at(1000)));
            for (const char* suffix : { "", "-wal", "-shm" }) {
                const QByteArray from = QFile::encodeName(path) + suffix;
                const int rc = test.change == Change::renamed
                    ? ::rename(from.constData(), (movedTo + suffix).constData())
                    : ::unlink(from.constData());
                ASSERT_EQ(rc, 0) << suffix;
            }
            if (test.change == Change::replaced) {
                ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
            }

            // A read meets the change first: it reads the history at the path, and the notice waits for the copy.
            EXPECT_EQ(ok((*store)->stats()).first, test.before.size());
            const StoreError told = failure((*store)->insert(textPayload(QStringLiteral("second")), {}, {}, at(2000)));
            EXPECT_EQ(told, StoreError::reopened(path));
            EXPECT_TRUE(told.isPassing());
            EXPECT_TRUE(told.isNewHistory());
            EXPECT_TRUE(told.errorDescription().contains(path)) << told.errorDescription().toStdString();
            ok((*store)->insert(textPayload(QStringLiteral("second")), {}, {}, at(2000)));
            EXPECT_EQ(ok((*store)->stats()).first, test.before.size() + 1);
            store->reset();
            EXPECT_EQ(titles(path), test.before + QStringList { QStringLiteral("second") });
            if (test.change == Change::renamed) {
                EXPECT_EQ(
                    titles(dir.filePath(QStringLiteral("moved.sqlite"))), QStringList { QStringLiteral("first") });
            }
        }
    }

    // What takes the history's place while the program runs is not a file: the store stops writing to the old
    // file, moves the entry aside unopened and unfollowed (a folder with what it holds, a FIFO, a symbolic link
    // whose target keeps its bytes), says where it went, and the copy is stored in a new history at the path.
    TEST(HistoryStoreOwnFiles, HistoryPathTurnedIntoAnotherKindOfEntryIsSetAside)
    {
        enum class Entry { folder, fifo, link };
        for (const Entry entry : { Entry::folder, Entry::fifo, Entry::link }) {
            SCOPED_TRACE(int(entry));
            TempDir dir;
            const QString path = dir.filePath(QStringLiteral("history.sqlite"));
            const QByteArray native = QFile::encodeName(path);
            const QString target = dir.filePath(QStringLiteral("target.txt"));
            {
                QFile file(target);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("not a history");
            }
            auto store = HistoryStore::open(path, roomyPolicy()).takeResult();
            ASSERT_TRUE(store);
            ok((*store)->insert(textPayload(QStringLiteral("first")), {}, {}, at(1000)));
            for (const char* suffix : { "", "-wal", "-shm" })
                ASSERT_EQ(::unlink((native + suffix).constData()), 0);
            switch (entry) {
            case Entry::folder:
                ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
                break;
            case Entry::fifo:
                ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
                break;
            case Entry::link:
                ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), native.constData()), 0);
                break;
            }

            const StoreError told = failure((*store)->insert(textPayload(QStringLiteral("second")), {}, {}, at(2000)));
            ASSERT_EQ(told.kind(), StoreError::Kind::setAside) << told.errorDescription().toStdString();
            EXPECT_TRUE(told.isNewHistory());
            const QByteArray movedTo = QFile::encodeName(told.message());
            struct stat moved { };
            ASSERT_EQ(::lstat(movedTo.constData(), &moved), 0);
            switch (entry) {
            case Entry::folder:
                EXPECT_TRUE(S_ISDIR(moved.st_mode));
                EXPECT_TRUE(QFileInfo(told.message() + QStringLiteral("/inside")).isDir());
                break;
            case Entry::fifo:
                EXPECT_TRUE(S_ISFIFO(moved.st_mode));
                break;
            case Entry::link:
                EXPECT_TRUE(S_ISLNK(moved.st_mode));
                break;
            }
            QFile kept(target);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), QByteArray("not a history"));

            ok((*store)->insert(textPayload(QStringLiteral("second")), {}, {}, at(2000)));
            store->reset();
            struct stat now { };
            ASSERT_EQ(::lstat(native.constData(), &now), 0);
            EXPECT_TRUE(S_ISREG(now.st_mode));
            EXPECT_EQ(titles(path), QStringList { QStringLiteral("second") });
        }
    }

} // namespace
} // namespace velmo::test
