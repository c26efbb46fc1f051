/*
 * Runs FilePictures against a real history store in a temporary directory and checks which file
 * items end up with a stored picture. A test inserts an item of file URLs, blanks its thumbnail
 * where it must start from none, starts makeFilePicture and reads the store again. Thumbnail
 * requests go through a counting wrapper and a replaceable generator, so a test can see whether
 * one was made and hold its answer back. The time-out runs on a fake clock that moves only when a
 * test advances it.
 */
#include "app/services/FilePictures.h"
#include "app/services/ThumbnailService.h"
#include "cards/FileThumbnails.h"
#include "platform/VideoFrameReader.h"
#include "store/HistoryStore.h"
#include "support/FakeScheduler.h"
#include "support/ShotChecks.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace velmo;

namespace {

// ThumbnailService needs a frame reader; this one answers at once with an empty result, so no
// video is ever decoded.
class NoVideos final : public VideoFrameReader {
public:
    QFuture<std::optional<QByteArray>> firstFrame(const QString&, int) override
    {
        return QtFuture::makeReadyFuture(std::optional<QByteArray>());
    }
};

// The real file-thumbnail functions, with their time-out on a fake clock that tests move by hand.
class FilePicturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 1 is widened to 64 bits before the shift, since shifting a 32-bit int by 34 places
        // is undefined.
        auto opened = HistoryStore::open(m_dir.filePath("history.sqlite"), StorePolicy(1000, qint64(1) << 34, 3650))
                          .takeResult();
        // A fatal failure in SetUp also keeps the test body from running, so no test goes on with
        // a null store.
        ASSERT_TRUE(opened.has_value());
        m_store = std::move(*opened);
        m_thumbnails = std::make_unique<ThumbnailService>(*m_store, m_videos);
        FilePictures::Tools tools;
        // The generator is read from the member at each request, not copied at set-up, so a test
        // can replace it after SetUp and still affect the FilePictures object already made.
        tools.thumbnail = [this](const QUrl& url, double side, double scale, std::chrono::milliseconds timeout) {
            ++m_requests;
            return FileThumbnails::thumbnail(url, side, scale, timeout, m_clock, m_generator);
        };
        tools.icon = [](const QUrl& url) { return FileThumbnails::icon(url); };
        tools.stack = &FileThumbnails::stack;
        m_pictures = std::make_unique<FilePictures>(*m_store, *m_thumbnails, tools);
        QDir().mkpath(m_dir.filePath("folder"));
        QImage photo(1600, 1200, QImage::Format_RGB32);
        photo.fill(QColor(20, 160, 90));
        photo.save(m_dir.filePath("photo.png"));
        QPdfWriter pdf(m_dir.filePath("brief.pdf"));
        QPainter painter(&pdf);
        painter.drawText(QPointF(100, 100), "Brief");
        painter.end();
        QFile notes(m_dir.filePath("notes.zzunknown"));
        notes.open(QIODevice::WriteOnly);
        notes.write("words");
    }
    QString fileItem(const QList<QUrl>& urls)
    {
        ClipboardPayload::Item dummy;
        QList<ClipboardPayload::Item> items;
        // Each URL becomes a clipboard item of its own with a single representation, in the order
        // given.
        for (const QUrl& url : urls)
            items.append({ Representation { "public.file-url", url.toEncoded() } });
        auto id = m_store->insert(ClipboardPayload(items), "Files", "files", QDateTime::currentDateTime()).result();
        EXPECT_TRUE(id.has_value());
        // A failed insert is recorded as a test failure and gives an empty id instead of reading a
        // result that is not there.
        return id ? *id : QString();
    }
    std::optional<QImage> picture(const QString& id)
    {
        // A failed read, no thumbnail and an empty one all count as no picture, which is why
        // storing an empty byte array is enough to blank an item.
        auto stored = m_store->thumbnail(id).result();
        if (!stored || !*stored || (*stored)->isEmpty())
            return std::nullopt;
        // Bytes that do not decode give a null image inside a filled optional, so a test that
        // cares has to check the size as well.
        return QImage::fromData(**stored);
    }
    void run(const QString& id, const QList<QUrl>& urls)
    {
        auto done = m_pictures->makeFilePicture(id, urls);
        // Waiting this way keeps the event loop turning. Blocking on the future would stop this
        // thread, and with it any step of the work queued to it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 20'000));
    }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(m_dir.filePath(name)); }

    // Members are destroyed in reverse order, so the order matters: FilePictures goes first, then
    // the thumbnail service, the clock and the store they use, and the directory last.
    test::TempDir m_dir;
    std::unique_ptr<HistoryStore> m_store;
    NoVideos m_videos;
    test::FakeScheduler m_clock;
    FileThumbnails::Generator m_generator = FileThumbnails::systemGenerator();
    int m_requests = 0;
    std::unique_ptr<ThumbnailService> m_thumbnails;
    std::unique_ptr<FilePictures> m_pictures;
};

} // namespace

TEST_F(FilePicturesTest, ASinglePictureFileGetsAJpegUnlessItAlreadyHasOne)
{
    const QString id = fileItem({ url("photo.png") });
    const auto before = m_store->thumbnail(id).result();
    ASSERT_TRUE(before.has_value());
    m_store->setThumbnail(id, QByteArray()).waitForFinished();
    QSignalSpy refreshes(m_pictures.get(), &FilePictures::refreshWanted);
    run(id, { url("photo.png") });
    const auto image = picture(id);
    ASSERT_TRUE(image);
    // The 1600 by 1200 photo is scaled by 0.7 on both sides, so its 4:3 shape is kept.
    EXPECT_EQ(image->size(), QSize(1120, 840));
    // FF D8 are the two bytes that open a JPEG file.
    EXPECT_TRUE(m_store->thumbnail(id).result().value()->startsWith("\xFF\xD8"));
    EXPECT_EQ(refreshes.count(), 1);

    // Already pictured: nothing is asked and nothing stored.
    m_requests = 0;
    // The refresh count stays at 1 from the first run, so the second one stored nothing that needs
    // showing.
    run(id, { url("photo.png") });
    EXPECT_EQ(m_requests, 0);
    EXPECT_EQ(refreshes.count(), 1);
}

TEST_F(FilePicturesTest, ASinglePdfFolderOrUnknownTypeGetsNoPictureHere)
{
    for (const QUrl& single :
        { url("brief.pdf"), QUrl::fromLocalFile(m_dir.filePath("folder") + "/"), url("notes.zzunknown") }) {
        const QString id = fileItem({ single });
        m_store->setThumbnail(id, QByteArray()).waitForFinished();
        run(id, { single });
        EXPECT_FALSE(picture(id)) << single.toString().toStdString();
    }
    // The total covers all three files: each was turned away by its type before a thumbnail was
    // asked for, not after a failed attempt.
    EXPECT_EQ(m_requests, 0);
}

TEST_F(FilePicturesTest, SeveralFilesGiveAStackOfThumbnailsAndIconsButIconsAloneGiveNothing)
{
    // a.png and b.png do not exist on disk, which does not matter because the stack never gets as
    // far as the fourth file.
    const QList<QUrl> mixed { url("photo.png"), url("brief.pdf"), url("notes.zzunknown"), url("a.png"), url("b.png") };
    const QString id = fileItem(mixed);
    run(id, mixed);
    EXPECT_EQ(m_requests, 3); // only the first three are looked at
    const auto stack = picture(id);
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->size(), FileThumbnails::stackCanvas);

    m_requests = 0;
    const QList<QUrl> folders { QUrl::fromLocalFile(m_dir.filePath("folder") + "/"), url("notes.zzunknown") };
    const QString icons = fileItem(folders);
    m_store->setThumbnail(icons, QByteArray()).waitForFinished();
    run(icons, folders);
    // Both files were asked for, unlike in the single-file case, and the stack was given up only
    // once neither had a thumbnail.
    EXPECT_EQ(m_requests, 2);
    EXPECT_FALSE(picture(icons));
}

TEST_F(FilePicturesTest, AFileSlowerThanTheTimeOutCountsAsHavingNoThumbnail)
{
    QList<std::shared_ptr<QPromise<std::optional<QImage>>>> slow;
    m_generator = [&slow](const QString&, int) {
        // The promise is shared with the list because destroying an unfinished QPromise cancels
        // its future; kept there, it stays pending until the test answers.
        auto promise = std::make_shared<QPromise<std::optional<QImage>>>();
        promise->start();
        slow.append(promise);
        return promise->future();
    };
    const QList<QUrl> two { url("photo.png"), url("brief.pdf") };
    const QString id = fileItem(two);
    m_store->setThumbnail(id, QByteArray()).waitForFinished();
    auto done = m_pictures->makeFilePicture(id, two);
    // The files are asked for one after the other: photo.png times out in the first round, which
    // lets brief.pdf be requested, and that times out in the second.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return slow.size() == i + 1; }, 5000));
        m_clock.advance(std::chrono::milliseconds(4000));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 5000));
    // Both timed out: icons only, so nothing stored; the late answers are dropped.
    for (auto& promise : slow) {
        EXPECT_TRUE(promise->isCanceled());
        // A cancelled promise ignores added results, so this answer reaches nobody.
        promise->addResult(QImage(8, 8, QImage::Format_RGB32));
        promise->finish();
    }
    // Whatever the answers set off has run; the store's read comes after any write it queued.
    ASSERT_TRUE(test::waitPastPostedEvents());
    EXPECT_FALSE(picture(id));
}

TEST_F(FilePicturesTest, DestroyedWhileAThumbnailIsPendingItRunsNothingAndItsWorkEnds)
{
    QList<std::shared_ptr<QPromise<std::optional<QImage>>>> slow;
    m_generator = [&slow](const QString&, int) {
        auto promise = std::make_shared<QPromise<std::optional<QImage>>>();
        promise->start();
        slow.append(promise);
        return promise->future();
    };
    const QString id = fileItem({ url("photo.png") });
    m_store->setThumbnail(id, QByteArray()).waitForFinished();
    QSignalSpy ended(m_pictures.get(), &FilePictures::workEnded);
    auto done = m_pictures->makeFilePicture(id, { url("photo.png") });
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow.size() == 1; }, 5000));
    // The owner is destroyed with one request open, which leaves the returned future as the only
    // trace of the work.
    m_pictures.reset();
    // The work handed out ends with its owner instead of waiting for an answer nobody takes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 5000));
    EXPECT_TRUE(done.isCanceled());
    slow.first()->addResult(QImage(1600, 1200, QImage::Format_RGB32));
    slow.first()->finish();
    ASSERT_TRUE(test::waitPastPostedEvents()); // the store's read below comes after any write the answer queued
    EXPECT_FALSE(picture(id));
    // The spy outlives the object it watches, so it would also have caught a signal sent during
    // destruction.
    EXPECT_EQ(ended.count(), 0);
}
