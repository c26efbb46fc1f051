/*
 * Checks FileThumbnails from file to picture: the direct makeThumbnail call, the asynchronous
 * request with its time-out, the type icons and the stack made of several pictures. The files come
 * from small writers working in a temporary directory, and time-outs are driven by a fake clock.
 * The PDF renderer and XDG_CACHE_HOME are settings of the whole process, so a test that sets one
 * takes it away again before the next test runs.
 */
#include "cards/FileThumbnails.h"
#include "platform/media/PopplerPdfRenderer.h"
#include "support/FakeScheduler.h"
#include "support/FutureWaits.h"
#include "support/PeakMemory.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPromise>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velmo;
using namespace velmo::test;

namespace {

QString writeImage(const QString& path, QSize size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before it is saved.
    image.fill(QColor(200, 80, 40));
    EXPECT_TRUE(image.save(path, format));
    return path;
}

QString writePdf(const QString& path)
{
    QPdfWriter writer(path);
    // The page is upright A4, which the thumbnail test relies on when it expects the width to be
    // less than the height.
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    painter.drawText(QPointF(100, 100), "Project Brief");
    painter.end();
    return path;
}

QString writeBytes(const QString& path, const QByteArray& bytes)
{
    // The file is closed when the function returns, so the bytes are written out before a caller
    // uses the path.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QUrl url(const QString& path) { return QUrl::fromLocalFile(path); }

// The program's PDF renderer for one test, taken away again at its end.
class ScopedPdfRenderer {
public:
    // The pointer is withdrawn before the renderer dies as long as the renderer is declared first.
    // Scopes do not nest: the destructor sets no renderer at all, not the one that was there
    // before.
    explicit ScopedPdfRenderer(PdfRenderer* renderer) { FileThumbnails::setPdfRenderer(renderer); }
    ~ScopedPdfRenderer() { FileThumbnails::setPdfRenderer(nullptr); }
    // A copy would take the renderer away at its own end, while the first object is still in use.
    ScopedPdfRenderer(const ScopedPdfRenderer&) = delete;
    ScopedPdfRenderer& operator=(const ScopedPdfRenderer&) = delete;
};

} // namespace

TEST(FileThumbnails, MakesThumbnailsForPicturesAndPdfsAndNothingForTheRest)
{
    test::TempDir dir;
    const QString png = writeImage(dir.filePath("photo.png"), { 2000, 1000 }, "PNG");
    const QString pdf = writePdf(dir.filePath("brief.pdf"));
    const QString text = writeBytes(dir.filePath("notes.xyzunknown"), "plain words");
    const QString empty = writeBytes(dir.filePath("empty.png"), "");
    // These are the eight signature bytes of a PNG and four that make no chunk, 12 in all: the
    // file passes for a PNG by its start and fails only when decoded.
    const QString corrupt = writeBytes(dir.filePath("broken.png"), QByteArray("\x89PNG\r\n\x1a\nnope", 12));
    const QString fifo = dir.filePath("pipe.png");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString unreadable = writeImage(dir.filePath("locked.png"), { 50, 50 }, "PNG");
    QFile::setPermissions(unreadable, QFile::Permissions());
    QDir().mkpath(dir.filePath("folder"));
    PopplerPdfRenderer poppler;
    const ScopedPdfRenderer pdfPages(&poppler);

    const auto picture = FileThumbnails::makeThumbnail(png, 720);
    ASSERT_TRUE(picture);
    // The side given limits the longer edge and the shape is kept: 2000 by 1000 at 720 gives 720
    // by 360.
    EXPECT_EQ(picture->size(), QSize(720, 360));
    const auto page = FileThumbnails::makeThumbnail(pdf, 720);
    ASSERT_TRUE(page);
    EXPECT_EQ(std::max(page->width(), page->height()), 720);
    EXPECT_LT(page->width(), page->height());

    // A FIFO named like a picture must not block: it is never opened for reading.
    for (const QString& none : { text, empty, corrupt, fifo, dir.filePath("folder"), dir.filePath("missing.png") })
        EXPECT_FALSE(FileThumbnails::makeThumbnail(none, 720)) << none.toStdString();
    // Root can read a file whatever its permissions say, so the refusal can only be expected for
    // other users.
    if (geteuid() != 0) {
        EXPECT_FALSE(FileThumbnails::makeThumbnail(unreadable, 720));
    }
}

TEST(FileThumbnails, APdfHasNoThumbnailWhenItsPageCannotBeDrawn)
{
    test::TempDir dir;
    const QString pdf = writePdf(dir.filePath("brief.pdf"));
    // A damaged document and one without pages: the card keeps the type icon.
    QFile whole(pdf);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // A PDF keeps its cross-reference table at the end, so the first third of the file lacks it.
    const QString cut = writeBytes(dir.filePath("cut.pdf"), bytes.left(bytes.size() / 3));
    const QString garbage = writeBytes(dir.filePath("garbage.pdf"), QByteArray("%PDF-1.4\n") + QByteArray(4000, 'x'));
    PopplerPdfRenderer poppler;
    {
        const ScopedPdfRenderer pdfPages(&poppler);
        // The whole document has to succeed first; otherwise the refusals below could simply mean
        // that no renderer was at work.
        ASSERT_TRUE(FileThumbnails::makeThumbnail(pdf, 200));
        for (const QString& broken : { cut, garbage })
            EXPECT_FALSE(FileThumbnails::makeThumbnail(broken, 200)) << broken.toStdString();
        // The bytes are good here, so it is the size of 0 that is refused.
        EXPECT_FALSE(poppler.firstPage(bytes, 0));
    }
    // Without a renderer (the program without its PDF module) a PDF simply has no thumbnail.
    EXPECT_FALSE(FileThumbnails::makeThumbnail(pdf, 200));
    // The icon comes from the file's type and needs no renderer.
    EXPECT_EQ(FileThumbnails::iconName(url(pdf)), QStringLiteral("application-pdf"));
}

TEST(FileThumbnails, ReadsAFreshEntryOfTheThumbnailCacheOnly)
{
    test::TempDir dir;
    qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
    const QString file = writeBytes(dir.filePath("song.xyzunknown"), "tune");
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(file).toEncoded());
    // The cache finds an entry by its name, the hexadecimal MD5 of the encoded file URI, so the
    // test has to build the same URI and hash it the same way.
    const QString name = QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex() + ".png";
    QDir().mkpath(dir.filePath("cache/thumbnails/large"));
    // The entry carries the file's URI and modification time as PNG texts. The lambda writes to
    // the same path each time, so the second call replaces the first entry.
    auto writeEntry = [&](qint64 mtime) {
        QImage thumb(256, 128, QImage::Format_ARGB32);
        thumb.fill(Qt::green);
        thumb.setText("Thumb::URI", uri);
        thumb.setText("Thumb::MTime", QString::number(mtime));
        ASSERT_TRUE(thumb.save(dir.filePath("cache/thumbnails/large/" + name), "PNG"));
    };
    // The time is in whole seconds, as the cache stores it; the entry counts as fresh when it
    // matches the file's own.
    const qint64 mtime = QFileInfo(file).lastModified().toSecsSinceEpoch();
    writeEntry(mtime);
    const auto fresh = FileThumbnails::makeThumbnail(file, 256);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->size(), QSize(256, 128));
    // The same picture, now marked a minute older than the file, is refused. As the file's type
    // has no thumbnail of its own, nothing else can answer.
    writeEntry(mtime - 60);
    EXPECT_FALSE(FileThumbnails::makeThumbnail(file, 256));
    // The variable holds for the whole process and would send later tests to a directory that is
    // gone.
    qunsetenv("XDG_CACHE_HOME");
}

// A copied picture file, and a thumbnail-cache entry another program wrote, whose text chunk claims 1.5 GiB the
// file does not hold: neither reaches a decoder that reserves the claim (peak memory of a child process).
TEST(FileThumbnails, ChunksClaimingMoreThanTheFileHoldsAreRefusedWithoutReservingTheClaim)
{
    test::TempDir dir;
    qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
    QFile hostile(QStringLiteral(VELMO_FIXTURES "/pictures/text-claims-1.5GiB.png"));
    ASSERT_TRUE(hostile.open(QIODevice::ReadOnly));
    const QByteArray bytes = hostile.readAll();
    const QString picture = writeBytes(dir.filePath("copied.png"), bytes);
    const QString other = writeBytes(dir.filePath("song.xyzunknown"), "tune");
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(other).toEncoded());
    QDir().mkpath(dir.filePath("cache/thumbnails/normal"));
    // The same bytes are planted as the cache entry of the other file, so one fixture covers both
    // ways in: a picture to be decoded and an entry to be read.
    writeBytes(dir.filePath("cache/thumbnails/normal/")
            + QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex() + ".png",
        bytes);
    // The work runs in a child so that its peak is not hidden by memory this process has already
    // used. Exit code 2 reports that a thumbnail was made, and _exit leaves without running the
    // clean-up inherited from the parent.
    const auto growth = test::peakGrowthInChildKiB([&] {
        if (FileThumbnails::makeThumbnail(picture, 128) || FileThumbnails::makeThumbnail(other, 128))
            ::_exit(2);
    });
    ASSERT_TRUE(growth.has_value()) << "the child failed: a road took the picture, or it did not finish";
    // The limit is 64 MiB in KiB, far below the 1,572,864 KiB that the chunk claims.
    EXPECT_LT(*growth, 64 * 1024) << "peak memory rose by " << *growth << " KiB";
    qunsetenv("XDG_CACHE_HOME");
}

TEST(FileThumbnails, TheFirstOfAnswerAndTimeOutWinsAndALateThumbnailIsDropped)
{
    test::FakeScheduler clock;
    auto slow = std::make_shared<QPromise<std::optional<QImage>>>();
    // The promise is shared between the generator and the test, so the test can still answer after
    // the time-out has passed.
    FileThumbnails::Generator generator = [slow](const QString&, int) {
        slow->start();
        return slow->future();
    };
    auto answer = FileThumbnails::thumbnail(url("/tmp/any.png"), 560, 2, std::chrono::seconds(4), clock, generator);
    // One millisecond short of four seconds the answer is still open, and the next one ends it. No
    // event loop is needed, because advancing the clock runs the time-out directly.
    clock.advance(std::chrono::milliseconds(3999));
    EXPECT_FALSE(answer.isFinished());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(answer.isFinished());
    EXPECT_FALSE(answer.result());
    // The time-out also cancels the generator's work and does not merely stop listening to it.
    EXPECT_TRUE(slow->isCanceled());
    // The late thumbnail changes nothing.
    slow->addResult(QImage(10, 10, QImage::Format_RGB32));
    slow->finish();
    EXPECT_EQ(answer.resultCount(), 1);
    EXPECT_FALSE(answer.result());

    // An answer before the time-out is delivered once; the time-out after it does nothing.
    FileThumbnails::Generator quick = [](const QString&, int side) {
        // The picture is made as large as the side asked for, so its size reveals what the
        // generator was given: 160 at a scale of 2 arrives as 320.
        return QtFuture::makeReadyFuture(std::optional<QImage>(QImage(side, side, QImage::Format_RGB32)));
    };
    auto fast = FileThumbnails::thumbnail(url("/tmp/any.png"), 160, 2, std::chrono::seconds(4), clock, quick);
    ASSERT_TRUE(waitForResult(fast, 20'000));
    EXPECT_EQ(fast.result()->size(), QSize(320, 320));
    clock.advance(std::chrono::seconds(5));
    EXPECT_EQ(fast.resultCount(), 1);
}

TEST(FileThumbnails, TheSystemGeneratorAnswersWithinTheTimeOut)
{
    test::TempDir dir;
    test::FakeScheduler clock;
    const QString png = writeImage(dir.filePath("photo.jpg"), { 1200, 900 }, "JPEG");
    // The fake clock is never advanced, so the four seconds cannot run out on a slow machine; the
    // 20 seconds are real time and only bound the wait.
    const auto image
        = waitForResult(FileThumbnails::thumbnail(url(png), 560, 2, std::chrono::seconds(4), clock), 20'000);
    ASSERT_TRUE(image);
    // The longer edge becomes 560 * 2 = 1120, and 900 * 1120 / 1200 gives 840.
    EXPECT_EQ(image->size(), QSize(1120, 840));
    // A URL that is not a local file is answered with no thumbnail.
    EXPECT_FALSE(waitForResult(
        FileThumbnails::thumbnail(QUrl("https://example.com/a.png"), 560, 2, std::chrono::seconds(4), clock), 20'000));
}

TEST(FileThumbnails, IconsFollowTheTypeWithoutReadingTheFile)
{
    struct Case {
        QUrl url;
        QString icon;
    };
    // None of these paths has to exist: the folder is known by its trailing slash and the files by
    // their extensions, with a general type for an unknown one.
    const Case cases[] = {
        { QUrl("file:///home/someone/Documents/"), "folder" },
        { url("/nowhere/brief.pdf"), "application-pdf" },
        { url("/nowhere/photo.png"), "image-png" },
        { url("/nowhere/file.zzzunknown"), "application-octet-stream" },
    };
    for (const Case& c : cases) {
        const QString name = FileThumbnails::iconName(c.url);
        EXPECT_EQ(name, c.icon);
        const QImage image = FileThumbnails::icon(c.url, 64);
        EXPECT_FALSE(image.isNull());
        EXPECT_LE(image.width(), 64);
    }
}

TEST(FileThumbnails, StacksUpToThreePicturesOnTheFixedCanvas)
{
    // An empty list gives no picture, not a blank canvas.
    EXPECT_FALSE(FileThumbnails::stack({}));
    QList<QImage> images;
    for (const QColor colour : { Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::black }) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(colour);
        images.append(image);
    }
    for (int n : { 1, 2, 3, 5 }) {
        const auto png = FileThumbnails::stack(images.mid(0, n));
        ASSERT_TRUE(png);
        const QImage canvas = QImage::fromData(*png, "PNG");
        ASSERT_EQ(canvas.size(), QSize(720, 420)) << n;
        // The centre shows the middle print: the only one with one picture, the third drawn last with three.
        const QColor centre = canvas.pixelColor(360, 210);
        if (n == 1) {
            EXPECT_EQ(centre.rgb(), QColor(Qt::red).rgb());
        }
        if (n >= 3) {
            // Green is the second image of the list, so with three or more it is the second one
            // that shows at the centre.
            EXPECT_EQ(centre.rgb(), QColor(Qt::green).rgb());
        }
        // The corners stay clear.
        EXPECT_EQ(canvas.pixelColor(0, 0).alpha(), 0);
    }
    // Five pictures: the fourth and fifth never show.
    const QImage five = QImage::fromData(*FileThumbnails::stack(images), "PNG");
    // Every seventh pixel both ways is sampled, 60 rows of 103, and the first yellow one ends the
    // test.
    for (int y = 0; y < five.height(); y += 7)
        for (int x = 0; x < five.width(); x += 7)
            ASSERT_NE(five.pixelColor(x, y).rgb(), QColor(Qt::yellow).rgb());
}
