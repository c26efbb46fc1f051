// The built program's history file as a user's machine meets it: another program reading it with the sqlite3
// shell while the program runs, the program killed, and pages of the file damaged between two runs.
#include "support/FileLocks.h"
#include "support/ProgramTest.h"
#include "support/RequiredTool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

class HistoryFileProgramX11Test : public ProgramTest {
protected:
    HistoryFileProgramX11Test()
        : ProgramTest(WindowManager::openbox)
    {
    }
};

QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "missing";
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// The sqlite3 shell reads the history (a write lock, a checkpoint, and at its end the log removed when it finds
// no other user): items copied afterwards are seen by other readers, and all of them are in the file after the
// program is killed.
TEST_F(HistoryFileProgramX11Test, AnOutsideReadThenAKillKeepsEveryItem)
{
    VELMO_REQUIRE_TOOL(ProgramUnderTest::installed(QStringLiteral("sqlite3")), "the sqlite3 program");
    program.usualSettings();
    ASSERT_TRUE(program.launch());
    ASSERT_TRUE(program.copyAndWait(QStringLiteral("copied before the reader")));

    QProcess reader;
    reader.start(QStringLiteral("sqlite3"),
        { program.historyFile(),
            QStringLiteral("BEGIN IMMEDIATE; SELECT COUNT(*) FROM clips; COMMIT; "
                           "PRAGMA wal_checkpoint;") });
    ASSERT_TRUE(reader.waitForFinished(20000));
    EXPECT_TRUE(reader.readAllStandardOutput().startsWith("1\n"));

    ASSERT_TRUE(program.copyAndWait(QStringLiteral("copied after the reader")));
    ASSERT_TRUE(program.copyAndWait(QStringLiteral("copied last")));
    program.current()->kill();
    ASSERT_TRUE(program.current()->waitForFinished(20000));
    EXPECT_EQ(program.history("SELECT preview FROM clips ORDER BY copied"),
        QStringList({ QStringLiteral("copied before the reader"), QStringLiteral("copied after the reader"),
            QStringLiteral("copied last") }));
}

// The history file copied in a file manager, alone and together with its log: the program describes the copies
// (their size, their pictures) without opening the files, so it keeps SQLite's locks; another program's read then
// leaves the log alone, and every item copied is in the file after the program is killed.
TEST_F(HistoryFileProgramX11Test, CopiesOfTheHistoryFileKeepEveryItemThroughAnOutsideReadAndAKill)
{
    if (!ProgramUnderTest::installed(QStringLiteral("sqlite3")))
        GTEST_SKIP() << "the sqlite3 program is not installed";
    program.usualSettings();
    ASSERT_TRUE(program.launch());
    ASSERT_TRUE(program.copyAndWait(QStringLiteral("copied before the files")));
    const QString file = program.historyFile();
    ASSERT_TRUE(lockedForOthers(file));

    ASSERT_TRUE(program.copyFiles({ file }));
    ASSERT_TRUE(program.waitForNewest(QUrl::fromLocalFile(file).toString()));
    EXPECT_TRUE(lockedForOthers(file));
    // Several files are looked at one after another; the picture among them, last, gives the item its picture.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(30, 140, 220));
    const QString picture = program.dataFolder() + QStringLiteral("/../picture.png");
    ASSERT_TRUE(image.save(picture));
    ASSERT_TRUE(program.copyFiles({ file, file + QStringLiteral("-wal"), picture }));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return program.history("SELECT length(thumbnail) FROM clips WHERE preview LIKE '%picture.png%'")
                       .value(0)
                       .toInt()
                > 0;
        },
        60000))
        << program.logText();
    EXPECT_TRUE(lockedForOthers(file));
    EXPECT_TRUE(lockedForOthers(file + QStringLiteral("-shm")));

    QProcess reader;
    reader.start(QStringLiteral("sqlite3"), { file, QStringLiteral("SELECT COUNT(*) FROM clips;") });
    ASSERT_TRUE(reader.waitForFinished(20000));
    EXPECT_EQ(reader.readAllStandardOutput(), "3\n");
    EXPECT_TRUE(QFile::exists(file + QStringLiteral("-wal")));

    ASSERT_TRUE(program.copyAndWait(QStringLiteral("copied after the reader")));
    program.current()->kill();
    ASSERT_TRUE(program.current()->waitForFinished(20000));
    EXPECT_EQ(program.itemCount(), 4);
    EXPECT_EQ(program.history("SELECT preview FROM clips WHERE kind = 'text' ORDER BY copied"),
        QStringList({ QStringLiteral("copied before the files"), QStringLiteral("copied after the reader") }));
}

// The history's files deleted while the program runs (a cleaner, a user emptying the folder): the next copy is
// stored in a new history at the same place, not in the deleted file, and the user is told once.
TEST_F(HistoryFileProgramX11Test, ADeletedHistoryIsStartedAgainAtItsPlaceAndTold)
{
    program.usualSettings();
    QProcess* velmo = program.launch();
    ASSERT_TRUE(velmo);
    ASSERT_TRUE(program.copyAndWait(QStringLiteral("copied before the deletion")));
    for (const char* suffix : { "", "-wal", "-shm" })
        ASSERT_TRUE(QFile::remove(program.historyFile() + QLatin1String(suffix)));

    ASSERT_TRUE(program.copyAndWait(QStringLiteral("copied after the deletion")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !program.visibleWindow(QStringLiteral("started a new history")).isEmpty(); }, 20000))
        << program.logText(velmo);
    ASSERT_TRUE(program.waitForStillScreen());
    EXPECT_FALSE(program.grabScreen(QStringLiteral("history-reopened-alert.png")).isNull());
    ASSERT_TRUE(program.copyAndWait(QStringLiteral("copied last")));
    program.current()->kill();
    ASSERT_TRUE(program.current()->waitForFinished(20000));
    EXPECT_EQ(program.history("SELECT preview FROM clips ORDER BY copied"),
        QStringList({ QStringLiteral("copied after the deletion"), QStringLiteral("copied last") }));
    EXPECT_EQ(program.logCount(QStringLiteral("the history file was set aside"), velmo), 1);
}

// Pages of the history's items damaged while the program was not running: the next start moves the file aside
// unchanged, with a dated name beside it, starts a new history that takes the next copy, and says where the
// old file is in an alert.
TEST_F(HistoryFileProgramX11Test, DamagedPagesSetTheFileAsideAndANewHistoryTakesCopies)
{
    program.usualSettings();
    ASSERT_TRUE(program.launch());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(program.copyAndWait(QStringLiteral("item before the damage %1 ").arg(i) + QString(3000, 'd')));
    ASSERT_TRUE(program.quit());

    const qint64 root = program.history("SELECT rootpage FROM sqlite_master WHERE name='clips'").value(0).toLongLong();
    const qint64 pageSize = program.history("PRAGMA page_size").value(0).toLongLong();
    ASSERT_GT(root, 1);
    {
        QFile file(program.historyFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek((root - 1) * pageSize);
        file.write(QByteArray(int(pageSize), '\x5a'));
    }
    const QByteArray damaged = fileDigest(program.historyFile());

    QProcess* velmo = program.launch();
    ASSERT_TRUE(velmo);
    QString alert;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !(alert = program.visibleWindow(QStringLiteral("started a new history"))).isEmpty(); }, 20000))
        << program.logText(velmo);
    const QStringList aside
        = QDir(program.dataFolder()).entryList({ QStringLiteral("history-set-aside-*.sqlite") }, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << QDir(program.dataFolder()).entryList().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(fileDigest(program.dataFolder() + QLatin1Char('/') + aside.first()), damaged);

    // The program goes on capturing while the alert waits for its button.
    ASSERT_TRUE(program.copyAndWait(QStringLiteral("copied after the damage")));
    EXPECT_EQ(program.itemCount(), 1);

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return program.xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), alert });
        },
        10000));
    ASSERT_TRUE(program.waitForStillScreen());
    const QImage shot = program.grabScreen(QStringLiteral("history-set-aside-alert.png"));
    EXPECT_FALSE(shot.isNull());
    ASSERT_TRUE(program.key(QStringLiteral("Return")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return program.visibleWindow(QStringLiteral("started a new history")).isEmpty(); }, 10000));
    EXPECT_EQ(program.logCount(QStringLiteral("the history file was set aside"), velmo), 1);
    ASSERT_TRUE(program.quit(velmo));
}

} // namespace
