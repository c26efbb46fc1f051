#include "app/services/ThumbnailService.h"
#include "app/services/ItemPictures.h"
#include "model/ClipPresentation.h"
#include "platform/PictureThumbnails.h"
#include "platform/media/QtVideoFrameReader.h"
#include "store/HistoryStore.h"
#include "support/EventMarkers.h"
#include "support/FutureWaits.h"
#include "support/TempDir.h"
#include "support/TestVideo.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace velmo;
using namespace velmo::test;

namespace {

QByteArray png(const QImage& image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return image;
}

QByteArray pictureBytes(int width, int height, const char* format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 90, 40));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

ClipboardPayload payload(const QString& type, const QByteArray& data)
{
    return ClipboardPayload({ { Representation { type, data } } });
}

// Counts first-frame requests and answers them from a fixed table, or passes them to a real reader.
class CountingReader final : public VideoFrameReader {
public:
    explicit CountingReader(VideoFrameReader* real = nullptr)
        : m_real(real)
    {
    }
    QFuture<std::optional<QByteArray>> firstFrame(const QString& path, int maxSide) override
    {
        paths.append(path);
        seenFile = QFile::exists(path);
        if (m_real)
            return m_real->firstFrame(path, maxSide);
        return QtFuture::makeReadyFuture(std::optional<QByteArray>());
    }
    QStringList paths;
    bool seenFile = false;

private:
    VideoFrameReader* m_real;
};

// Holds every first-frame request until the test answers it.
class ThumbnailServicePendingReader final : public VideoFrameReader {
public:
    QFuture<std::optional<QByteArray>> firstFrame(const QString& path, int) override
    {
        paths.append(path);
        auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
        promise->start();
        pending.append(promise);
        return promise->future();
    }
    void answer(qsizetype request, const std::optional<QByteArray>& frame)
    {
        pending[request]->addResult(frame);
        pending[request]->finish();
    }
    // The request ends without a frame the way a reader may end it: answered with none (the picture helper
    // killed, or out of time), cancelled, failed, or dropped unanswered.
    void none(qsizetype request) { answer(request, std::nullopt); }
    void cancel(qsizetype request)
    {
        pending[request]->future().cancel();
        pending[request]->finish();
    }
    void fail(qsizetype request)
    {
        pending[request]->setException(std::make_exception_ptr(std::runtime_error("the reader failed")));
        pending[request]->finish();
    }
    void drop(qsizetype request) { pending[request].reset(); }
    QStringList paths;
    QList<std::shared_ptr<QPromise<std::optional<QByteArray>>>> pending;
};

class ThumbnailServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = HistoryStore::open(m_dir.filePath("history.sqlite"), StorePolicy(1000, qint64(1) << 34, 3650))
                          .takeResult();
        ASSERT_TRUE(opened.has_value());
        m_store = std::move(*opened);
        qputenv("XDG_RUNTIME_DIR", m_dir.filePath("run").toUtf8());
        QDir().mkpath(m_dir.filePath("run"));
    }
    Clip insert(const ClipboardPayload& p)
    {
        Clip clip;
        clip.id = stored(m_store->insert(p, "Tests", "tests", QDateTime::currentDateTime()));
        auto page = stored(m_store->query(ClipQuery {}));
        for (const Clip& c : page)
            if (c.id == clip.id)
                return c;
        ADD_FAILURE() << "inserted item not listed";
        return clip;
    }
    QStringList privateFiles() const
    {
        return QDir(m_dir.filePath("run")).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }
    QStringList privateTempFiles() const
    {
        QStringList all;
        for (const QString& folder : QDir(m_dir.filePath("run")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            all += QDir(m_dir.filePath("run/" + folder)).entryList(QDir::Files);
        return all;
    }

    test::TempDir m_dir;
    std::unique_ptr<HistoryStore> m_store;
};

// A copied picture is stored without a thumbnail and gets it when drawn; a drawing that ends without one (none,
// cancelled, failed, empty) leaves the item without a thumbnail and is not tried again; the copy of the picture bytes
// the drawer read is gone however it ended.
// Holds every request until the test answers it; what it read of the file is kept.
class HeldPictures final : public PictureThumbnails {
public:
    QFuture<std::optional<QByteArray>> pictureThumbnail(const QString& path) override
    {
        paths.append(path);
        QFile file(path);
        read.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
        promise->start();
        pending.append(promise);
        return promise->future();
    }
    // Draws as the picture helper does, in this process.
    void draw(qsizetype request)
    {
        const QByteArray thumbnail = HistoryStore::pictureThumbnail(paths.at(request));
        answer(request, thumbnail.isEmpty() ? std::nullopt : std::optional<QByteArray>(thumbnail));
    }
    void answer(qsizetype request, const std::optional<QByteArray>& bytes)
    {
        pending[request]->addResult(bytes);
        pending[request]->finish();
    }
    QStringList paths;
    QList<QByteArray> read;
    QList<std::shared_ptr<QPromise<std::optional<QByteArray>>>> pending;
};

// The thumbnails of stored pictures, made after the item is stored by a drawer that may hold its answer back.
class ItemPicturesTest : public ThumbnailServiceTest {
protected:
    std::optional<QByteArray> thumbnailOf(const QString& id) { return stored(m_store->thumbnail(id)); }
};

TEST_F(ItemPicturesTest, APictureIsStoredWithoutThumbnailAndGetsItWhenDrawn)
{
    HeldPictures drawer;
    ItemPictures pictures(*m_store, drawer);
    QSignalSpy told(&pictures, &ItemPictures::pictureStored);
    const QByteArray bytes = pictureBytes(1600, 1000);
    const ClipboardPayload copied = payload("public.png", bytes);
    const Clip item = insert(copied);
    EXPECT_FALSE(thumbnailOf(item.id));

    const auto made = pictures.makePicture(item.id, copied);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawer.pending.size() == 1; }, 10'000));
    // The drawer reads the picture's own bytes from a private file; the history meanwhile answers as ever.
    EXPECT_EQ(drawer.read.first(), bytes);
    EXPECT_EQ(privateTempFiles().size(), 1);
    EXPECT_FALSE(thumbnailOf(item.id));
    const Clip other = insert(payload("public.utf8-plain-text", "stored while the picture is drawn"));
    EXPECT_FALSE(other.id.isEmpty());
    EXPECT_EQ(pictures.makePicture(item.id, copied).isFinished(), false); // the same drawing, shared

    drawer.draw(0);
    const auto thumbnail = waitForResult(made);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnailOf(item.id), thumbnail);
    EXPECT_EQ(QImage::fromData(*thumbnail).size(), QSize(896, 560));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().first().toString(), item.id);
    EXPECT_TRUE(privateTempFiles().isEmpty());
    // Its byte count now holds the thumbnail too.
    for (const Clip& c : stored(m_store->query(ClipQuery {}))) {
        if (c.id == item.id) {
            EXPECT_EQ(c.bytes, copied.encode().size() + thumbnail->size());
        }
    }
}

TEST_F(ItemPicturesTest, ADrawingThatEndsWithoutAThumbnailLeavesTheItemWithoutOneAndIsNotTriedAgain)
{
    struct Case {
        const char* name;
        std::function<void(QPromise<std::optional<QByteArray>>&)> end;
    };
    const Case cases[] = {
        { "no picture (refused, overran its time, or killed)",
            [](auto& p) {
                p.addResult(std::nullopt);
                p.finish();
            } },
        { "empty bytes",
            [](auto& p) {
                p.addResult(QByteArray());
                p.finish();
            } },
        { "cancelled",
            [](auto& p) {
                p.future().cancel();
                p.finish();
            } },
        { "failed",
            [](auto& p) {
                p.setException(std::make_exception_ptr(std::runtime_error("the drawer failed")));
                p.finish();
            } },
    };
    int size = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldPictures drawer;
        ItemPictures pictures(*m_store, drawer);
        QSignalSpy told(&pictures, &ItemPictures::pictureStored);
        const ClipboardPayload copied = payload("public.png", pictureBytes(size++, 200));
        const Clip item = insert(copied);
        const auto made = pictures.makePicture(item.id, copied);
        ASSERT_TRUE(QTest::qWaitFor([&] { return drawer.pending.size() == 1; }, 10'000));
        c.end(*drawer.pending.first());
        EXPECT_FALSE(waitForResult(made));
        EXPECT_FALSE(thumbnailOf(item.id));
        EXPECT_EQ(told.size(), 0);
        EXPECT_TRUE(privateTempFiles().isEmpty());
        EXPECT_FALSE(waitForResult(pictures.makePicture(item.id, copied)));
        EXPECT_FALSE(waitForResult(pictures.makePicture(item.id)));
        EXPECT_EQ(drawer.paths.size(), 1);
    }
}

TEST_F(ItemPicturesTest, OnlyPicturesWithoutAThumbnailAreDrawnAndAPictureFileIsReadInPlace)
{
    HeldPictures drawer;
    ItemPictures pictures(*m_store, drawer);
    const Clip text = insert(payload("public.utf8-plain-text", "no picture here"));
    EXPECT_FALSE(waitForResult(pictures.makePicture(text.id)));

    const ClipboardPayload kept = payload("public.jpeg", pictureBytes(900, 700, "JPEG"));
    const Clip withThumbnail = insert(kept);
    stored(m_store->setThumbnail(withThumbnail.id, pictureBytes(560, 435)));
    EXPECT_FALSE(waitForResult(pictures.makePicture(withThumbnail.id, kept)));
    EXPECT_TRUE(drawer.paths.isEmpty());

    const QString file = m_dir.filePath("photo.png");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pictureBytes(1200, 1200));
    out.close();
    const Clip fileItem = insert(payload("public.file-url", QUrl::fromLocalFile(file).toEncoded()));
    const auto made = pictures.makePicture(fileItem.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawer.pending.size() == 1; }, 10'000));
    EXPECT_EQ(drawer.paths.first(), file);
    drawer.draw(0);
    ASSERT_TRUE(waitForResult(made));
    EXPECT_EQ(QImage::fromData(*thumbnailOf(fileItem.id)).size(), QSize(560, 560));
}

// As the program quits: the pictures' waiters are answered at once, and the drawer's answer (every request is
// answered when it shuts down) stores nothing and takes the copy of the picture with it.
TEST_F(ItemPicturesTest, GoneWhileADrawingIsHeldItAnswersNothingAndStoresNothing)
{
    HeldPictures drawer;
    auto pictures = std::make_unique<ItemPictures>(*m_store, drawer);
    const ClipboardPayload copied = payload("public.png", pictureBytes(800, 600));
    const Clip item = insert(copied);
    const auto made = pictures->makePicture(item.id, copied);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawer.pending.size() == 1; }, 10'000));
    pictures.reset();
    EXPECT_TRUE(made.isFinished());
    EXPECT_FALSE(waitForResult(made));
    EXPECT_EQ(privateTempFiles().size(), 1);
    drawer.draw(0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(thumbnailOf(item.id));
    EXPECT_TRUE(privateTempFiles().isEmpty());
}

// A card asking for a picture item stored without a thumbnail (its drawing was cut short by a quit) gets one made,
// and one whose thumbnail is of low resolution has it made again, by the same drawer: the history's thread draws
// nothing.
TEST_F(ItemPicturesTest, ACardOfAPictureWithoutThumbnailHasItDrawn)
{
    HeldPictures drawer;
    CountingReader videos;
    ItemPictures pictures(*m_store, drawer);
    ThumbnailService service(*m_store, videos);
    const Clip item = insert(payload("public.png", pictureBytes(2000, 1000)));
    EXPECT_FALSE(waitForResult(service.thumbnail(item))); // nothing draws it yet

    service.setItemPictures(&pictures);
    service.clearCaches();
    const auto card = service.thumbnail(item);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawer.pending.size() == 1; }, 10'000));
    drawer.draw(0);
    const auto image = waitForResult(card);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(1120, 560));
    EXPECT_TRUE(thumbnailOf(item.id));

    // A low-resolution thumbnail is drawn again the same way, once; the stored one stays when that draws nothing.
    for (const bool draws : { true, false }) {
        SCOPED_TRACE(draws ? "drawn again" : "not drawn");
        const Clip older = insert(payload("public.png", pictureBytes(draws ? 1600 : 1601, 1200)));
        const QByteArray small = pictureBytes(300, 225);
        stored(m_store->setThumbnail(older.id, small));
        const auto rebuilt = service.thumbnail(older);
        ASSERT_TRUE(QTest::qWaitFor([&] { return drawer.pending.size() == (draws ? 2 : 3); }, 10'000));
        if (draws)
            drawer.draw(drawer.pending.size() - 1);
        else
            drawer.answer(drawer.pending.size() - 1, std::nullopt);
        const auto shown = waitForResult(rebuilt);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->size(), draws ? QSize(747, 560) : QSize(300, 225));
        EXPECT_EQ(QImage::fromData(*thumbnailOf(older.id)).size(), draws ? QSize(747, 560) : QSize(300, 225));
    }
}

} // namespace

TEST(ThumbnailResolution, ShorterSideUnder400IsLow)
{
    struct Case {
        QSize size;
        bool low;
    };
    for (const Case& c : { Case { { 300, 800 }, true }, Case { { 400, 400 }, false }, Case { { 399, 2000 }, true },
             Case { { 1200, 560 }, false } })
        EXPECT_EQ(ThumbnailService::isLowResolution(png(picture(c.size.width(), c.size.height()))), c.low)
            << c.size.width();
    EXPECT_FALSE(ThumbnailService::isLowResolution(QByteArray()));
    EXPECT_FALSE(ThumbnailService::isLowResolution("not a picture at all"));
}

TEST(ImageCacheTrim, KeepsTheMostRecentlyUsedWithinTheGivenCountAndCost)
{
    // Five 10 × 10 pictures (400 bytes each) put in a to e; c read again, so it counts as used last.
    struct Case {
        qsizetype entries;
        qint64 cost;
        QStringList kept;
    };
    for (const Case& c : { Case { 10, 1'000'000, { "a", "b", "c", "d", "e" } }, Case { 2, 1'000'000, { "c", "e" } },
             Case { 10, 1200, { "c", "d", "e" } }, Case { 10, 399, {} }, Case { 0, 1'000'000, {} } }) {
        ImageCache cache(10, 1'000'000);
        for (const char* key : { "a", "b", "c", "d", "e" })
            cache.insert(QString::fromLatin1(key), QImage(10, 10, QImage::Format_ARGB32));
        ASSERT_TRUE(cache.object(QStringLiteral("c")));
        cache.trim(c.entries, c.cost);
        QStringList kept;
        for (const char* key : { "a", "b", "c", "d", "e" })
            if (cache.object(QString::fromLatin1(key)))
                kept << QString::fromLatin1(key);
        EXPECT_EQ(kept, c.kept) << c.entries << " " << c.cost;
        EXPECT_EQ(cache.count(), c.kept.size());
        EXPECT_EQ(cache.totalCost(), 400 * c.kept.size());
    }
}

TEST_F(ThumbnailServiceTest, ConcurrentRequestsShareOneLoadAndLowResolutionIsRebuiltOnce)
{
    CountingReader videos;
    ThumbnailService service(*m_store, videos);
    const Clip clip = insert(payload("public.png", png(picture(1600, 1200))));
    stored(m_store->setThumbnail(clip.id, png(picture(300, 800))));

    auto a = service.thumbnail(clip);
    auto b = service.thumbnail(clip);
    EXPECT_EQ(service.loadCount(), 1);
    const auto first = waitForResult(a);
    const auto second = waitForResult(b);
    ASSERT_TRUE(first && second);
    // The rebuilt thumbnail comes from the 1600 × 1200 copied, not the 300 × 800 one stored.
    EXPECT_GE(std::min(first->width(), first->height()), 400);
    EXPECT_EQ(first->size(), second->size());

    // Low again, the cache emptied: the stored picture is read, with no second rebuild in this run.
    stored(m_store->setThumbnail(clip.id, png(picture(300, 800))));
    service.clearCaches();
    const auto third = waitForResult(service.thumbnail(clip));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->size(), QSize(300, 800));
    EXPECT_EQ(service.loadCount(), 2);
}

TEST_F(ThumbnailServiceTest, A400PixelThumbnailIsNeverRebuiltAndAnEmptyOneCountsAsNone)
{
    CountingReader videos;
    ThumbnailService service(*m_store, videos);
    const Clip clip = insert(payload("public.png", png(picture(1600, 1200))));
    stored(m_store->setThumbnail(clip.id, png(picture(400, 400))));
    const auto image = waitForResult(service.thumbnail(clip));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(400, 400));

    const Clip text = insert(payload("public.utf8-plain-text", "just words"));
    stored(m_store->setThumbnail(text.id, QByteArray()));
    EXPECT_FALSE(waitForResult(service.thumbnail(text)));
    EXPECT_TRUE(videos.paths.isEmpty());
}

TEST_F(ThumbnailServiceTest, CorruptStoredThumbnailGivesNothingAndIsNotCached)
{
    CountingReader videos;
    ThumbnailService service(*m_store, videos);
    const Clip clip = insert(payload("public.png", png(picture(900, 900))));
    stored(m_store->setThumbnail(clip.id, QByteArray("\x89PNG\r\n\x1a\n garbage")));
    service.clearCaches();
    EXPECT_FALSE(waitForResult(service.thumbnail(clip)));
    EXPECT_EQ(service.thumbnails().count(), 0);
}

TEST_F(ThumbnailServiceTest, ACancelledCallerGetsNothingAndCachesNothing)
{
    CountingReader videos;
    ThumbnailService service(*m_store, videos);
    const Clip clip = insert(payload("public.png", png(picture(900, 900))));
    auto reused = service.thumbnail(clip);
    reused.cancel();
    EXPECT_TRUE(QTest::qWaitFor([&]() { return service.loadCount() == 1 && reused.isFinished(); }, 10'000));
    EXPECT_TRUE(QTest::qWaitFor([&]() { return !service.loading(clip.id); }, 10'000));
    EXPECT_EQ(service.thumbnails().count(), 0);
}

TEST_F(ThumbnailServiceTest, VideoItemGetsAnUprightBoundedFirstFrameAndItsTemporaryFileIsGone)
{
    const QString movie = m_dir.filePath("clip.webm");
    ASSERT_TRUE(test::makeTestVideo(movie, 1280, 720)) << "gst-launch-1.0 with vp8enc is needed";
    QFile file(movie);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    QtVideoFrameReader real;
    CountingReader videos(&real);
    ThumbnailService service(*m_store, videos);
    const Clip clip = insert(payload("org.webmproject.webm", bytes));
    ASSERT_EQ(ClipPresentations::classify(clip.kind, clip.preview, false), ClipPresentation::video);
    const auto frame = waitForResult(service.thumbnail(clip));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(560, 315));
    ASSERT_EQ(videos.paths.size(), 1);
    EXPECT_TRUE(videos.seenFile);
    EXPECT_TRUE(QFileInfo(videos.paths.first()).fileName().startsWith("VelmoThumbnail-"));
    EXPECT_EQ(QFileInfo(videos.paths.first()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return !QFile::exists(videos.paths.first()); }, 5000));
    EXPECT_TRUE(privateTempFiles().isEmpty());

    // The reader serves one request after another.
    const Clip again = insert(payload("org.webmproject.webm", bytes + QByteArray(1, '\0')));
    const auto second = waitForResult(service.thumbnail(again));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->size(), QSize(560, 315));
}

// Players torn down while their decoders still hand frames over (several at once, each answered at its first
// frame): every request is answered exactly once, and the late frames meet no sink that is going away (a
// sanitizer build sees any use after free). Under load a player may end before its first frame: that answer is
// none, and still one answer.
TEST_F(ThumbnailServiceTest, FrameReadersTornDownWhileFramesStillFlowAnswerOnce)
{
    const QString movie = m_dir.filePath("flow.webm");
    ASSERT_TRUE(test::makeTestVideo(movie, 320, 240)) << "gst-launch-1.0 with vp8enc is needed";
    auto reader = std::make_unique<QtVideoFrameReader>(std::chrono::seconds(10));
    QList<QFuture<std::optional<QByteArray>>> frames;
    for (int i = 0; i < 6; ++i)
        frames.append(reader->firstFrame(movie, 100));
    int withFrame = 0;
    for (auto& frame : frames) {
        ASSERT_TRUE(QTest::qWaitFor([&]() { return frame.isFinished(); }, 15000));
        ASSERT_EQ(frame.resultCount(), 1);
        withFrame += frame.result().has_value();
    }
    EXPECT_GT(withFrame, 0);
    // The teardowns run, and whatever frames were still on their way arrive meanwhile. These waits stay: they are
    // the real time in which the decoders' threads race the teardowns, which is what this test exposes.
    QTest::qWait(300);
    reader.reset();
    QTest::qWait(100);
}

TEST_F(ThumbnailServiceTest, UnknownMovieTypeAndCorruptVideoGiveNoFrameAndLeaveNoFile)
{
    QtVideoFrameReader real(std::chrono::seconds(5));
    CountingReader videos(&real);
    ThumbnailService service(*m_store, videos);
    QByteArray junk(4096, '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((i * 7919) % 251);
    // A movie type without a known extension is written as ".mov"; neither decodes, neither hangs.
    const Clip unknown = insert(payload("public.movie", junk));
    const Clip corrupt = insert(payload("public.mpeg-4", junk));
    for (const Clip& clip : { unknown, corrupt }) {
        ASSERT_EQ(ClipPresentations::classify(clip.kind, clip.preview, false), ClipPresentation::video);
        EXPECT_FALSE(waitForResult(service.thumbnail(clip)));
    }
    ASSERT_EQ(videos.paths.size(), 2);
    EXPECT_TRUE(videos.paths.at(0).endsWith(".mov"));
    EXPECT_TRUE(videos.paths.at(1).endsWith(".mp4"));
    for (const QString& path : videos.paths)
        EXPECT_TRUE(QTest::qWaitFor([&]() { return !QFile::exists(path); }, 5000)) << path.toStdString();
    EXPECT_TRUE(privateTempFiles().isEmpty());
}

TEST_F(ThumbnailServiceTest, AFileItemsMovieIsReadInPlaceAndOtherKindsGetNoFrame)
{
    CountingReader videos;
    ThumbnailService service(*m_store, videos);
    const QString movie = m_dir.filePath("holiday.mov");
    QFile file(movie);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not really a movie");
    file.close();
    const Clip item = insert(payload("public.file-url", QUrl::fromLocalFile(movie).toEncoded()));
    if (ClipPresentations::classify(item.kind, item.preview, false) == ClipPresentation::video) {
        waitForResult(service.thumbnail(item));
        ASSERT_EQ(videos.paths.size(), 1);
        EXPECT_EQ(videos.paths.first(), movie);
    }
    videos.paths.clear();
    const Clip code = insert(payload("public.utf8-plain-text", "int main() {\n    return 0;\n}\n"));
    const Clip link = insert(payload("public.utf8-plain-text", "https://example.com/page"));
    EXPECT_FALSE(waitForResult(service.thumbnail(code)));
    EXPECT_FALSE(waitForResult(service.thumbnail(link)));
    EXPECT_TRUE(videos.paths.isEmpty());
}

TEST_F(ThumbnailServiceTest, PreviewImageIsDecodedAndCached)
{
    CountingReader videos;
    ThumbnailService service(*m_store, videos);
    const Clip clip = insert(payload("public.png", png(picture(2400, 1600))));
    const auto preview = waitForResult(service.previewImage(clip));
    ASSERT_TRUE(preview);
    EXPECT_LE(std::min(preview->width(), preview->height()), 1100);
    const Clip text = insert(payload("public.utf8-plain-text", "no picture here"));
    EXPECT_FALSE(waitForResult(service.previewImage(text)));
}

// The service goes (as on quit) while the store or the frame reader still works for it: its callers are
// answered with nothing, and the late answers run nothing of it.
TEST_F(ThumbnailServiceTest, AServiceDestroyedWithAStoreReadOrAFrameReadPendingAnswersNothingAndRunsNothing)
{
    ThumbnailServicePendingReader videos;
    const Clip still = insert(payload("public.png", png(picture(900, 900))));
    const Clip movie = insert(payload("org.webmproject.webm", QByteArray("not really a movie")));
    ASSERT_EQ(ClipPresentations::classify(movie.kind, movie.preview, false), ClipPresentation::video);

    // Store reads pending.
    auto service = std::make_unique<ThumbnailService>(*m_store, videos);
    const auto thumbnail = service->thumbnail(still);
    const auto preview = service->previewImage(still);
    service.reset();
    ASSERT_TRUE(thumbnail.isFinished());
    EXPECT_FALSE(thumbnail.result());
    ASSERT_TRUE(QTest::qWaitFor([&]() { return preview.isFinished(); }, 10'000));
    EXPECT_TRUE(preview.resultCount() == 0 || !preview.result());

    // A first frame pending, answered after the service is gone.
    service = std::make_unique<ThumbnailService>(*m_store, videos);
    const auto frame = service->thumbnail(movie);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return videos.pending.size() == 1; }, 10'000));
    service.reset();
    ASSERT_TRUE(frame.isFinished());
    EXPECT_FALSE(frame.result());
    FutureMarker late(videos.pending[0]->future());
    videos.answer(0, png(picture(560, 315)));
    ASSERT_TRUE(late.wait());
    // The private copy of the movie is still removed.
    EXPECT_FALSE(QFile::exists(videos.paths.first()));
}

// A first-frame read that ends without a frame (answered with none, as a killed helper or a time-out is, or
// cancelled, failed or dropped unanswered by the reader): every caller waiting for that item is answered with nothing,
// the load is no longer pending, nothing is cached, the private copy is removed, and the next request reads again. Both
// kinds of video item: a movie held in the item, and a movie file read in place.
TEST_F(ThumbnailServiceTest, AFirstFrameReadThatEndsWithoutAnswerAnswersEveryWaiterAndLeavesNothingPending)
{
    const QString file = m_dir.filePath("trip.mov");
    QFile movieFile(file);
    ASSERT_TRUE(movieFile.open(QIODevice::WriteOnly));
    movieFile.write("not really a movie");
    movieFile.close();
    const Clip held = insert(payload("org.webmproject.webm", QByteArray("not really a movie")));
    const Clip inPlace = insert(payload("public.file-url", QUrl::fromLocalFile(file).toEncoded()));
    ASSERT_EQ(ClipPresentations::classify(held.kind, held.preview, false), ClipPresentation::video);
    ASSERT_EQ(ClipPresentations::classify(inPlace.kind, inPlace.preview, false), ClipPresentation::video);

    struct Case {
        const char* name;
        void (ThumbnailServicePendingReader::*end)(qsizetype);
    };
    const Case cases[] = {
        { "answered with none", &ThumbnailServicePendingReader::none },
        { "cancelled", &ThumbnailServicePendingReader::cancel },
        { "failed", &ThumbnailServicePendingReader::fail },
        { "dropped unanswered", &ThumbnailServicePendingReader::drop },
    };
    for (const Case& c : cases) {
        for (const Clip& clip : { held, inPlace }) {
            SCOPED_TRACE(std::string(c.name) + (clip.id == held.id ? ", movie in the item" : ", movie file"));
            ThumbnailServicePendingReader videos;
            ThumbnailService service(*m_store, videos);
            const auto first = service.thumbnail(clip);
            const auto second = service.thumbnail(clip);
            ASSERT_TRUE(QTest::qWaitFor([&]() { return videos.pending.size() == 1; }, 10'000));
            (videos.*c.end)(0);
            for (const auto& waiter : { first, second }) {
                ASSERT_TRUE(QTest::qWaitFor([&]() { return waiter.isFinished(); }, 10'000));
                EXPECT_FALSE(waiter.isCanceled()) << "a waiter is answered, not left cancelled";
                ASSERT_EQ(waiter.resultCount(), 1);
                EXPECT_FALSE(waiter.result());
            }
            EXPECT_FALSE(service.loading(clip.id));
            EXPECT_EQ(service.thumbnails().count(), 0);
            if (clip.id == held.id) {
                EXPECT_FALSE(QFile::exists(videos.paths.first()));
            }

            // The next request is a new read, and its frame arrives.
            const auto again = service.thumbnail(clip);
            ASSERT_TRUE(QTest::qWaitFor([&]() { return videos.pending.size() == 2; }, 10'000));
            EXPECT_EQ(service.loadCount(), 2);
            videos.answer(1, png(picture(560, 315)));
            const auto frame = waitForResult(again);
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->size(), QSize(560, 315));
        }
    }
    EXPECT_TRUE(privateTempFiles().isEmpty());
}
