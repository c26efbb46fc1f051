#include "HistoryStoreProcesses.h"
#include "support/RequiredTool.h"

namespace velmo::test {
namespace {

    // Another program reads the history the way the sqlite3 shell does (a write lock, a checkpoint, and at its
    // end the log files removed when it believes itself the only user), then holds an exclusive lock: every
    // item the store acknowledged is in the file after the store's process is killed, and the store never
    // writes past the other program's lock.
    TEST(HistoryStoreOutsidePrograms, ReadersAndLockersNeitherHideNorOverrideItems)
    {
        VELMO_REQUIRE_TOOL(!QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty(), "the sqlite3 program");
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        LineWriter writer(path);
        EXPECT_EQ(writer.store("before the reader"), "stored before the reader");
        {
            OutsideShell reader(path);
            EXPECT_TRUE(reader.run("BEGIN IMMEDIATE; SELECT COUNT(*) FROM clips; COMMIT; PRAGMA wal_checkpoint;")
                            .startsWith("1\n"));
            reader.quit();
        }
        EXPECT_EQ(writer.store("after the reader"), "stored after the reader");
        EXPECT_EQ(writer.store("after the reader again"), "stored after the reader again");
        {
            OutsideShell locker(path);
            locker.run("BEGIN EXCLUSIVE; SELECT COUNT(*) FROM clips;");
            const QByteArray answer = writer.store("while locked");
            EXPECT_TRUE(answer.startsWith("failed")) << answer.toStdString();
            EXPECT_TRUE(answer.contains("locked by another program")) << answer.toStdString();
            EXPECT_EQ(locker.run("SELECT COUNT(*) FROM clips; COMMIT;"), "3\ndone\n");
            locker.quit();
        }
        EXPECT_EQ(writer.store("after the lock"), "stored after the lock");
        writer.kill();

        RawDb raw(path);
        EXPECT_EQ(raw.text("PRAGMA integrity_check"), QStringLiteral("ok"));
        EXPECT_EQ(raw.text("SELECT group_concat(title, '|') FROM (SELECT title FROM clips ORDER BY created, title)")
                      .toStdString(),
            "before the reader|after the reader|after the reader again|after the lock");
    }

} // namespace
} // namespace velmo::test
