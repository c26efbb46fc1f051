/*
 * Runs the screenshot watcher against a real temporary folder, with the inotify watcher, folder
 * bookmarks and detector it is built for, while a fake scheduler stands in for the clock. A test
 * starts the watcher from a bookmark, changes files on disk, then calls settle(), which lets the
 * folder events arrive and moves the clock so the delayed scan runs. The fixture collects the
 * watcher's signals in three lists, which the tests compare with what they expect. The last tests
 * need no folder events: they cover turning a file into a clipboard payload and turning a chosen
 * folder into a bookmark.
 */
#include "capture/ScreenshotWatcher.h"
#include "capture/ScreenshotOwner.h"
#include "platform/FolderChooser.h"
#include "platform/freedesktop/InotifyFolderWatcher.h"
#include "platform/freedesktop/LinuxFolderBookmark.h"
#include "platform/freedesktop/LinuxScreenshotDetector.h"
#include "support/FakeScheduler.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velmo;
using namespace std::chrono_literals;

namespace {

// Builds a tiny valid PNG in memory. A non-empty argument is stored as the image's "Software"
// text, which lets a file with a neutral name still pass as a screenshot; with no argument only
// the file name can decide.
QByteArray pngBytes(const QString& software = {})
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (!software.isEmpty())
        image.setText(QStringLiteral("Software"), software);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Truncates an existing file, so calling it again rewrites in place. The file is closed on return,
// before the caller reaches settle(). A failed ASSERT leaves only this helper: the test is marked
// failed but its body goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

const QString kShotName = QStringLiteral("Screenshot from 2024-05-01 12-34-56.png");

class ScreenshotWatcherTest : public ::testing::Test {
protected:
    // The folder must exist before a test calls bookmark(), since a bookmark records the identity
    // of a real directory.
    ScreenshotWatcherTest()
    {
        folder = temp.filePath(QStringLiteral("Shots"));
        QDir().mkpath(folder);
        QObject::connect(&watcher, &ScreenshotWatcher::screenshotFound, &watcher,
            [this](const QUrl& url) { reported.append(url.toLocalFile()); });
        QObject::connect(&watcher, &ScreenshotWatcher::bookmarkRenewed, &watcher,
            [this](const QByteArray& data) { renewed.append(data); });
        QObject::connect(
            &watcher, &ScreenshotWatcher::status, &watcher, [this](const QString& text) { statuses.append(text); });
    }

    // Describes the folder as it is at the moment of the call, so tests that remove or replace the
    // folder take the bookmark first. Failure gives an empty array, which start() refuses.
    QByteArray bookmark() { return bookmarks.make(folder).value_or(QByteArray()); }
    QString in(const QString& name) const { return QDir(folder).filePath(name); }

    // Lets the folder events reach the watcher, then lets the clock run past the settle time.
    void settle()
    {
        (void)QTest::qWaitFor([this] { return scheduler.pendingCount() > 0; }, 5000);
        // The wait above ends at the first scheduled task; this delivers the events still queued
        // before the clock moves.
        QCoreApplication::processEvents();
        scheduler.advance(ScreenshotWatcher::settleTime);
    }

    test::TempDir temp;
    QString folder;
    test::FakeScheduler scheduler;
    InotifyFolderWatcher folderWatcher;
    LinuxFolderBookmark bookmarks;
    LinuxScreenshotDetector detector;
    // Built from the four objects above, so it has to stay declared after them: members are
    // constructed in this order and destroyed in reverse.
    ScreenshotWatcher watcher { folderWatcher, bookmarks, detector, scheduler };
    QStringList reported;
    QList<QByteArray> renewed;
    QStringList statuses;
};

TEST_F(ScreenshotWatcherTest, reportsANewScreenshotOnceAfterTheFolderSettles)
{
    // Present before start(), so it must never show up in the reported list, although its name is
    // that of a screenshot.
    writeFile(in(QStringLiteral("Screenshot_20240101_101010.png")), pngBytes());
    ASSERT_TRUE(watcher.start(bookmark()));
    EXPECT_TRUE(renewed.isEmpty());

    writeFile(in(kShotName), pngBytes());
    (void)QTest::qWaitFor([this] { return scheduler.pendingCount() > 0; }, 5000);
    QCoreApplication::processEvents();
    // Checks the exact edge of the delay: one millisecond short reports nothing, and the last
    // millisecond triggers the report.
    scheduler.advance(ScreenshotWatcher::settleTime - 1ms);
    EXPECT_TRUE(reported.isEmpty());
    scheduler.advance(1ms);
    EXPECT_EQ(reported, QStringList { in(kShotName) });

    // Later activity in the folder, the same file rewritten or deleted and saved again: not reported again.
    writeFile(in(kShotName), pngBytes());
    settle();
    QFile::remove(in(kShotName));
    writeFile(in(kShotName), pngBytes());
    writeFile(in(QStringLiteral("notes.txt")), "x");
    settle();
    EXPECT_EQ(reported, QStringList { in(kShotName) });

    // After a restart the re-saved file counts as present at start.
    ASSERT_TRUE(watcher.start(bookmark()));
    writeFile(in(QStringLiteral("Screenshot_20240501_123456.png")), pngBytes());
    settle();
    // The list is not cleared on restart, so it holds the first report plus the one new file; the
    // re-saved file adds no second entry.
    EXPECT_EQ(reported, (QStringList { in(kShotName), in(QStringLiteral("Screenshot_20240501_123456.png")) }));
}

TEST_F(ScreenshotWatcherTest, examinesOnlyNewVisibleImageFilesFromScreenshotTools)
{
    ASSERT_TRUE(watcher.start(bookmark()));
    // Serves as the symbolic link's target. It is a complete PNG under a screenshot name, so being
    // a link is the only reason left to refuse it.
    const QString outside = temp.filePath(QStringLiteral("Screenshot_20240501_111111.png"));
    writeFile(outside, pngBytes());

    struct Case {
        const char* what;
        QString name;
        bool reported;
    };
    // The writes below pick their names by index, so a row that moves must take its write along.
    const Case cases[] = {
        { "a tool's file name", QStringLiteral("Screenshot_2024-05-01_12-34-56.png"), true },
        { "a tool's PNG text", QStringLiteral("capture.png"), true },
        { "an image copied in", QStringLiteral("holiday.png"), false },
        { "not an image", QStringLiteral("Screenshot_20240501_123456.txt"), false },
        { "hidden", QStringLiteral(".Screenshot_20240501_123456.png"), false },
        { "a symbolic link", QStringLiteral("Screenshot_20240501_222222.png"), false },
        { "a FIFO", QStringLiteral("Screenshot_20240501_333333.png"), false },
    };
    writeFile(in(cases[0].name), pngBytes());
    writeFile(in(cases[1].name), pngBytes(QStringLiteral("gnome-screenshot")));
    writeFile(in(cases[2].name), pngBytes(QStringLiteral("GIMP 2.10")));
    writeFile(in(cases[3].name), "text");
    writeFile(in(cases[4].name), pngBytes());
    ASSERT_TRUE(QFile::link(outside, in(cases[5].name)));
    // Opening a FIFO for reading would block the GUI thread until a writer comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(in(cases[6].name)).constData(), 0600), 0);
    settle();

    for (const Case& c : cases)
        EXPECT_EQ(reported.contains(in(c.name)), c.reported) << c.what;
    // The loop only asks whether a name is contained; the count also catches a file reported twice
    // or a path outside the table.
    EXPECT_EQ(reported.size(), 2);

    // Seen once is remembered: metadata added later does not make an image copied in a screenshot.
    writeFile(in(cases[2].name), pngBytes(QStringLiteral("gnome-screenshot")));
    settle();
    EXPECT_EQ(reported.size(), 2);
}

TEST_F(ScreenshotWatcherTest, waitsForAFileThatIsStillBeingWritten)
{
    ASSERT_TRUE(watcher.start(bookmark()));
    const QByteArray whole = pngBytes();
    // The name already qualifies, so only the missing second half of the image holds the report
    // back.
    writeFile(in(kShotName), whole.left(whole.size() / 2));
    settle();
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_GT(scheduler.pendingCount(), 0u); // looks again later

    QFile file(in(kShotName));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(whole.mid(whole.size() / 2));
    file.close();
    settle();
    ASSERT_EQ(reported, QStringList { in(kShotName) });
    const auto payload = ScreenshotWatcher::payload(QUrl::fromLocalFile(reported.first()));
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->items().first().first().data, whole);
}

TEST_F(ScreenshotWatcherTest, aFileThatNeverCompletesIsGivenUp)
{
    ASSERT_TRUE(watcher.start(bookmark()));
    // Forty bytes hold the 8-byte PNG signature, the 25-byte header chunk and 7 bytes of the next
    // chunk: it starts as a PNG but never becomes a whole one.
    writeFile(in(kShotName), pngBytes().left(40));
    settle();
    // Goes a little past the scan limit, so the empty scheduler afterwards shows that the retries
    // have stopped rather than merely paused.
    for (int i = 0; i < ScreenshotWatcher::maxSettleScans + 2; ++i)
        scheduler.advance(ScreenshotWatcher::settleTime);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(ScreenshotWatcherTest, thousandsOfFilesAtOnceAreEachReportedOnce)
{
    ASSERT_TRUE(watcher.start(bookmark()));
    const QByteArray png = pngBytes();
    QStringList expected;
    for (int i = 0; i < 3000; ++i) {
        // Numbers run from 100000 to 102999, all six digits long, so text order equals creation
        // order and the sorted reports can be compared directly with the expected list.
        const QString name = in(QStringLiteral("Screenshot_20240501_%1.png").arg(100000 + i));
        writeFile(name, png);
        expected.append(name);
    }
    settle();
    reported.sort();
    EXPECT_EQ(reported, expected);

    // One more file after the burst shows that the watcher still follows the folder.
    reported.clear();
    writeFile(in(kShotName), png);
    settle();
    EXPECT_EQ(reported, QStringList { in(kShotName) });
}

TEST_F(ScreenshotWatcherTest, aFolderRemovedWhileWatchedGivesTheStatusText)
{
    ASSERT_TRUE(watcher.start(bookmark()));
    // File and folder are both gone before the event loop runs again, so the watcher learns of the
    // write only after the removal.
    writeFile(in(QStringLiteral("a.png")), pngBytes());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    settle();
    EXPECT_EQ(
        statuses, QStringList { QStringLiteral("Can’t watch your screenshot folder · Choose it again in Settings.") });
    EXPECT_FALSE(watcher.isRunning());
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(ScreenshotWatcherTest, aReplacedFolderIsWatchedAgainWithARenewedBookmark)
{
    const QByteArray original = bookmark();
    ASSERT_TRUE(watcher.start(original));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(in(QStringLiteral("Screenshot_20240501_010101.png")), pngBytes()); // present when found again
    settle();
    ASSERT_TRUE(watcher.isRunning());
    scheduler.advance(0ms);
    // A file system may hand the new folder the old one's inode number; then nothing needs renewing.
    const auto now = LinuxFolderBookmark::decode(bookmark());
    const auto before = LinuxFolderBookmark::decode(original);
    ASSERT_TRUE(now && before);
    // Device and inode together identify a folder. If either differs, the old bookmark is stale
    // although the path is the same, and exactly one renewal is due.
    if (now->inode != before->inode || now->device != before->device) {
        ASSERT_EQ(renewed.size(), 1);
        EXPECT_EQ(bookmarks.resolve(renewed.first())->stale, false);
    } else {
        EXPECT_TRUE(renewed.isEmpty());
    }

    writeFile(in(kShotName), pngBytes());
    settle();
    // The file saved into the new folder before it was found again counts as already present, so
    // only the later one is reported.
    EXPECT_EQ(reported, QStringList { in(kShotName) });
    EXPECT_TRUE(statuses.isEmpty());
}

TEST_F(ScreenshotWatcherTest, aRenamedFolderIsFollowed)
{
    ASSERT_TRUE(watcher.start(bookmark()));
    const QString moved = temp.filePath(QStringLiteral("Screens"));
    ASSERT_TRUE(QDir().rename(folder, moved));
    settle();
    ASSERT_EQ(watcher.folder(), moved);
    ASSERT_EQ(renewed.size(), 1);
    EXPECT_EQ(bookmarks.resolve(renewed.first())->path, moved);

    // in() still builds paths from the old location, so the new path is spelled out here.
    writeFile(QDir(moved).filePath(kShotName), pngBytes());
    settle();
    EXPECT_EQ(reported, QStringList { QDir(moved).filePath(kShotName) });
}

TEST_F(ScreenshotWatcherTest, startRefusesWhatCannotBeWatched)
{
    const QByteArray bookmarkOfGone = bookmark();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // Four ways to fail: a folder that no longer exists, empty data, data that is not JSON, and
    // well-formed JSON whose path is relative.
    for (const QByteArray& bad : { bookmarkOfGone, QByteArray(), QByteArray("not json"),
             QByteArray(R"({"version":1,"path":"relative/x","device":"1","inode":"2"})") }) {
        EXPECT_FALSE(watcher.start(bad)) << bad.constData();
        EXPECT_FALSE(watcher.isRunning());
    }
}

TEST(ScreenshotPayloadTest, holdsTheFileAndItsUrlUpTo16MiB)
{
    test::TempDir temp;
    const QString exact = temp.filePath(QStringLiteral("exact shot.png"));
    const QString over = temp.filePath(QStringLiteral("over.png"));
    // The limit is inclusive: a file of exactly maxFileBytes is accepted and one byte more is
    // refused. The content is just repeated letters, yet the type comes out as PNG, so payload()
    // goes by the file name and does not decode the image.
    writeFile(exact, QByteArray(ScreenshotWatcher::maxFileBytes, 'p'));
    writeFile(over, QByteArray(ScreenshotWatcher::maxFileBytes + 1, 'p'));

    const auto payload = ScreenshotWatcher::payload(QUrl::fromLocalFile(exact));
    ASSERT_TRUE(payload);
    ASSERT_EQ(payload->items().size(), 1);
    const auto& item = payload->items().first();
    ASSERT_EQ(item.size(), 2);
    EXPECT_EQ(item[0].type, QStringLiteral("public.png"));
    EXPECT_EQ(item[0].data.size(), ScreenshotWatcher::maxFileBytes);
    EXPECT_EQ(item[1].type, QStringLiteral("public.file-url"));
    EXPECT_EQ(item[1].data, QUrl::fromLocalFile(exact).toEncoded());
    EXPECT_TRUE(item[1].data.contains("exact%20shot.png"));

    EXPECT_FALSE(ScreenshotWatcher::payload(QUrl::fromLocalFile(over)));
    const QString fifo = temp.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(ScreenshotWatcher::payload(QUrl::fromLocalFile(fifo)));
    const QString link = temp.filePath(QStringLiteral("link.png"));
    ASSERT_TRUE(QFile::link(exact, link));
    // The link points at the file accepted above, so the refusal is due to the link itself.
    EXPECT_FALSE(ScreenshotWatcher::payload(QUrl::fromLocalFile(link)));
    writeFile(temp.filePath(QStringLiteral("shot.unknownext")), "x");
    EXPECT_FALSE(ScreenshotWatcher::payload(QUrl::fromLocalFile(temp.filePath(QStringLiteral("shot.unknownext")))));
    EXPECT_FALSE(ScreenshotWatcher::payload(QUrl(QStringLiteral("https://example.com/a.png"))));
}

} // namespace

namespace {
// Answers every request with a fixed choice and records what it was asked.
class ScriptedFolderChooser : public FolderChooser {
public:
    explicit ScriptedFolderChooser(std::optional<QString> answer)
        : m_answer(std::move(answer))
    {
    }
    // The future is already finished when returned, so a caller's follow-up work needs no event
    // loop. The arguments are kept in order: start folder, prompt, message.
    QFuture<std::optional<QString>> chooseFolder(
        const QString& startFolder, const QString& prompt, const QString& message) override
    {
        asked = { startFolder, prompt, message };
        return QtFuture::makeReadyFuture(m_answer);
    }
    QStringList asked;

private:
    std::optional<QString> m_answer;
};
} // namespace

TEST_F(ScreenshotWatcherTest, chooseFolderAnswersWithABookmarkOfTheChosenFolder)
{
    struct Case {
        const char* name;
        std::optional<QString> choice;
        bool bookmark;
    };
    // Cancelling and choosing a path that is not a folder both end in an empty answer.
    const Case cases[] = {
        { "chosen folder", folder, true },
        { "cancelled", std::nullopt, false },
        { "chosen path is no folder", temp.filePath(QStringLiteral("missing")), false },
    };
    for (const auto& c : cases) {
        ScriptedFolderChooser chooser(c.choice);
        const QFuture<std::optional<QByteArray>> answered = ScreenshotWatcher::chooseFolder(chooser, bookmarks);
        ASSERT_TRUE(answered.isFinished() && answered.resultCount() == 1) << c.name;
        // The outer optional only holds the result and is always filled; the inner one tells
        // whether there is a bookmark. Hence answer->has_value() asks about the bookmark and
        // **answer reads its bytes.
        const std::optional<std::optional<QByteArray>> answer = answered.result();
        EXPECT_EQ(answer->has_value(), c.bookmark) << c.name;
        EXPECT_EQ(chooser.asked.value(0), ScreenshotWatcher::suggestedFolder()) << c.name;
        EXPECT_EQ(chooser.asked.value(1), QStringLiteral("Use Folder")) << c.name;
        if (c.bookmark) {
            // Starting the watcher with the answer proves that the bookmark leads back to the
            // chosen folder.
            EXPECT_TRUE(watcher.start(**answer)) << c.name;
            EXPECT_EQ(watcher.folder(), folder) << c.name;
            watcher.stop();
        }
    }
}
