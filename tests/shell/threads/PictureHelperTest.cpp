// PDF first pages, video first frames and copied pictures' thumbnails drawn by the built picture helper program,
// under its limits: a document that makes the renderer loop is ended at its time-out while the caller's event loop
// goes on, one over the input cap never starts a helper, and shutting down kills what still runs without waiting.
#include "shell/PictureHelper.h"
#include "support/RequiredTool.h"

#include "cards/FileThumbnails.h"
#include "platform/QtScheduler.h"
#include "store/HistoryStore.h"

#include "support/FutureWaits.h"
#include "support/HostilePdf.h"
#include "support/ProcessCpu.h"
#include "support/TempDir.h"
#include "support/TestVideo.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <signal.h>

using namespace velmo;
using namespace velmo::test;

namespace {

const QString pictureHelperProgram = PictureHelper::defaultProgram(QStringLiteral(VELMO_BINARY_DIR "/bin"));

QString writePictureHelperFile(const TempDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

// The processes of this test that run the helper program now.
QList<qint64> runningPictureHelpers()
{
    QList<qint64> found;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = stat.readAll().split(' ');
        // pid (comm) state ppid: the name has no spaces here.
        if (fields.size() > 3 && fields.at(1) == "(velmo-picture-h)" && fields.at(3) == self.toLatin1()
            && fields.at(2) != "Z")
            found.append(pid.toLongLong());
    }
    return found;
}

TEST(PictureHelperTest, DrawsFirstPagesAndFramesInItsOwnProcess)
{
    ASSERT_TRUE(QFileInfo(pictureHelperProgram).isExecutable()) << pictureHelperProgram.toStdString();
    TempDir dir;
    PictureHelper pictures(pictureHelperProgram);
    const auto page = waitForResult(pictures.firstPage(writePictureHelperFile(dir, "blue.pdf", bluePdf()), 300));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->size(), QSize(300, 200));
    const QColor middle = page->pixelColor(150, 100);
    EXPECT_NEAR(middle.blue(), 204, 6);
    EXPECT_NEAR(middle.red(), 26, 6);

    const QString video = dir.filePath("clip.webm");
    if (makeTestVideo(video, 320, 240)) {
        const auto frame = waitForResult(pictures.firstFrame(video, 160));
        ASSERT_TRUE(frame);
        EXPECT_EQ(QImage::fromData(*frame).size(), QSize(160, 120));
    }
    // Not a document, not a video, not there: no picture, and nothing left running.
    const QString junk = writePictureHelperFile(dir, "junk.pdf", "%PDF-1.4\nnot really");
    EXPECT_FALSE(waitForResult(pictures.firstPage(junk, 300)));
    EXPECT_FALSE(waitForResult(pictures.firstFrame(junk, 160)));
    EXPECT_FALSE(waitForResult(pictures.firstPage(dir.filePath("missing.pdf"), 300)));
    EXPECT_EQ(pictures.running(), 0);
    EXPECT_TRUE(runningPictureHelpers().isEmpty());
}

// A copied picture's thumbnail is drawn by the helper exactly as the history makes it; a file that is no picture
// gets none, and a drawing that holds its answer back is given up at its time.
TEST(PictureHelperTest, ACopiedPicturesThumbnailIsDrawnAsTheHistoryMakesItAndASlowOneEndsAtItsTime)
{
    TempDir dir;
    PictureHelper pictures(pictureHelperProgram);
    QImage photo(1600, 1000, QImage::Format_ARGB32);
    photo.fill(qRgba(30, 160, 90, 120));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(photo.save(&buffer, "PNG"));
    // No extension names it: the bytes of a copied picture are handed over in a file of no particular name.
    const QString picture = writePictureHelperFile(dir, "copied.img", png);
    const auto thumbnail = waitForResult(pictures.pictureThumbnail(picture));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(*thumbnail, HistoryStore::pictureThumbnail(picture));
    const QImage drawn = QImage::fromData(*thumbnail);
    EXPECT_EQ(drawn.size(), QSize(896, 560));
    EXPECT_TRUE(drawn.hasAlphaChannel());
    EXPECT_FALSE(waitForResult(pictures.pictureThumbnail(writePictureHelperFile(dir, "junk.png", "not a picture"))));
    EXPECT_FALSE(waitForResult(pictures.pictureThumbnail(dir.filePath("missing.png"))));

    const QString held = writePictureHelperFile(dir, "held-helper", "#!/bin/sh\nexec sleep 60\n");
    ASSERT_TRUE(QFile::setPermissions(held, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    PictureHelper::Limits limits;
    limits.timeout = std::chrono::milliseconds(1000);
    PictureHelper slow(held, limits);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(waitForResult(slow.pictureThumbnail(picture), 20'000));
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 5'000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return slow.running() == 0; }, 5'000)); // the killed helper is gone
}

// A video inside an item of several files (the bubble's and the moodboard's tiles) gets its first frame from the
// same helper as a single video file does, instead of the type icon.
TEST(PictureHelperTest, AVideoAmongSeveralFilesGetsItsFirstFrameOnItsTile)
{
    TempDir dir;
    const QString video = dir.filePath("clip.webm");
    VELMO_REQUIRE_TOOL(makeTestVideo(video, 320, 240), "GStreamer's command-line tools and video encoder");
    PictureHelper pictures(pictureHelperProgram);
    QtScheduler scheduler;
    const auto tile = [&](const QString& path) {
        return waitForResult(
            FileThumbnails::thumbnail(QUrl::fromLocalFile(path), 160, 1, std::chrono::seconds(20), scheduler));
    };
    EXPECT_FALSE(tile(video)) << "without the helper a video has no picture here";
    FileThumbnails::setVideoFrames(&pictures);
    const auto frame = tile(video);
    FileThumbnails::setVideoFrames(nullptr);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(160, 120));
}

// The loop is ended by the time-out (or the CPU limit, whichever comes first); the event loop of the caller
// never stops turning meanwhile, and a good document queued behind still gets its page.
TEST(PictureHelperTest, AnEndlessDocumentIsEndedAndAHugeOneNeverStarts)
{
    TempDir dir;
    PictureHelper::Limits limits;
    limits.timeout = std::chrono::seconds(3);
    limits.cpuSeconds = 2;
    limits.parallel = 1;
    PictureHelper pictures(pictureHelperProgram, limits);

    const QString endless = writePictureHelperFile(dir, "endless.pdf", endlessPdf());
    QFile huge(dir.filePath("huge.pdf"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(bluePdf());
    ASSERT_TRUE(huge.resize(qint64(200) << 20));
    huge.close();

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();
    auto looping = pictures.firstPage(endless, 300);
    auto afterIt = pictures.firstPage(writePictureHelperFile(dir, "blue.pdf", bluePdf()), 300);
    auto tooLarge = pictures.firstPage(huge.fileName(), 300);
    ASSERT_TRUE(tooLarge.isFinished()) << "refused at once";
    EXPECT_FALSE(tooLarge.result());
    EXPECT_EQ(pictures.running(), 1);
    EXPECT_EQ(pictures.waiting(), 1);

    EXPECT_FALSE(waitForResult(looping, 20'000));
    const qint64 ended = clock.elapsed();
    EXPECT_LT(ended, 3'500);
    // The loop ran on in another process: this thread kept turning, about once per 20 ms.
    EXPECT_GT(ticks, ended / 20 / 3);
    EXPECT_TRUE(waitForResult(afterIt));
}

TEST(PictureHelperTest, ShuttingDownKillsRunningHelpersAtOnceAndAnswersEveryRequest)
{
    TempDir dir;
    PictureHelper::Limits limits;
    limits.parallel = 2;
    auto pictures = std::make_unique<PictureHelper>(pictureHelperProgram, limits);
    const QString endless = writePictureHelperFile(dir, "endless.pdf", endlessPdf());
    QList<QFuture<std::optional<QImage>>> pages;
    for (int i = 0; i < 3; ++i)
        pages.append(pictures->firstPage(endless, 300));
    ASSERT_TRUE(QTest::qWaitFor([&] { return runningPictureHelpers().size() == 2; }, 10'000));
    // Both helpers are in the document: each has spent CPU time on it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<qint64> helpers = runningPictureHelpers();
            return helpers.size() == 2
                && std::all_of(helpers.begin(), helpers.end(), [](qint64 pid) { return processCpuTicks(pid) >= 10; });
        },
        10'000));

    QElapsedTimer clock;
    clock.start();
    pictures->shutDown(); // as the program quits
    EXPECT_LT(clock.elapsed(), 1'000);
    EXPECT_TRUE(runningPictureHelpers().isEmpty());
    for (auto& page : pages) {
        ASSERT_TRUE(page.isFinished());
        ASSERT_EQ(page.resultCount(), 1);
        EXPECT_FALSE(page.result());
    }
    // Shut down, it draws nothing more.
    const auto late = pictures->firstPage(writePictureHelperFile(dir, "blue.pdf", bluePdf()), 300);
    ASSERT_TRUE(late.isFinished());
    EXPECT_FALSE(late.result());
    EXPECT_EQ(pictures->running(), 0);
    pictures.reset();
}

} // namespace
