#include "capture/PasteboardSnapshot.h"
#include "platform/x11/X11Pasteboard.h"
#include "store/HistoryStore.h"
#include "support/XClients.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x * 255 / width, y * 255 / height, (x / 50 + y / 50) % 2 ? 40 : 200);
    }
    return image;
}

// A browser's copy of a picture through GTK: one picture under every target GTK's image writers list
// (image/png, image/jpeg, image/bmp, image/x-bmp, image/x-ms-bmp, image/vnd.microsoft.icon, image/x-icon,
// image/x-ico, image/ico, image/x-win-bitmap, application/ico, image/tiff), served by a real owner on the
// test X server and read through a second connection.
TEST(PictureCaptureX11, APictureOfferedInEveryEncodingIsKeptAsItsPngAlone)
{
    auto owner = X11Pasteboard::create();
    auto reader = X11Pasteboard::create();
    ASSERT_TRUE(owner && reader);

    struct Case {
        const char* name;
        QSize size;
    } cases[] = { { "small", { 120, 80 } }, { "3000 x 2000, its bitmap over the limit", { 3000, 2000 } } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = gradient(c.size.width(), c.size.height());
        const QByteArray png = encoded(picture, "PNG");
        const QByteArray bmp = encoded(picture, "BMP");
        const QImage icon = picture.scaled(64, 64);
        const qint64 before = (*reader)->changeCount();
        ASSERT_TRUE((*owner)->write(
            { { { { QStringLiteral("public.png"), png }, { QStringLiteral("public.jpeg"), encoded(picture, "JPEG") },
                    { QStringLiteral("com.microsoft.bmp"), bmp },
                    { QStringLiteral("com.microsoft.ico"), encoded(icon, "ICO") },
                    { QStringLiteral("public.tiff"), encoded(picture, "TIFF") } },
                {}, {} } },
            nullptr, {}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return (*reader)->changeCount() != before; }, 5000));

        auto contents = (*reader)->open();
        const auto result = PasteboardSnapshot::take(*contents, QStringLiteral("firefox"), {});
        ASSERT_TRUE(result.has_value()) << qPrintable(result.error().errorDescription());
        ASSERT_TRUE(result->has_value());
        const auto& items = (*result)->items();
        ASSERT_EQ(items.size(), 1);
        ASSERT_EQ(items[0].size(), 1);
        EXPECT_EQ(items[0][0].type, QStringLiteral("public.png"));
        EXPECT_EQ(items[0][0].data, png);
        EXPECT_FALSE(contents->failed());
    }
}

// Without PNG, the lossless bitmap is kept while it fits; one over the limit gives way to the JPEG, which is
// read at once: the refused bitmap's incremental transfer is left after its announced size.
TEST(PictureCaptureX11, AnOverLimitBitmapGivesWayToTheJpeg)
{
    auto owner = X11Pasteboard::create();
    auto reader = X11Pasteboard::create();
    ASSERT_TRUE(owner && reader);
    for (const QSize size : { QSize(300, 200), QSize(3000, 2000) }) {
        const QImage picture = gradient(size.width(), size.height());
        const QByteArray jpeg = encoded(picture, "JPEG");
        const QByteArray bmp = encoded(picture, "BMP");
        const qint64 before = (*reader)->changeCount();
        ASSERT_TRUE((*owner)->write(
            { { { { QStringLiteral("public.jpeg"), jpeg }, { QStringLiteral("com.microsoft.bmp"), bmp } }, {}, {} } },
            nullptr, {}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return (*reader)->changeCount() != before; }, 5000));
        auto contents = (*reader)->open();
        const auto result = PasteboardSnapshot::take(*contents, {}, {});
        ASSERT_TRUE(result.has_value() && result->has_value());
        const auto& item = (*result)->items()[0];
        ASSERT_EQ(item.size(), 1);
        const bool fits = bmp.size() <= 16'777'216;
        EXPECT_EQ(item[0].type, fits ? QStringLiteral("com.microsoft.bmp") : QStringLiteral("public.jpeg"));
        EXPECT_EQ(item[0].data, fits ? bmp : jpeg);
        EXPECT_FALSE(contents->failed());
    }
}

// A detailed photo with an alpha channel, as a browser hands it to its toolkit: its PNG is over the 16 MiB
// capture limit, and so are its uncompressed TIFF and BMP.
QImage grainyPhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgba(int(random->bounded(256)), int(random->bounded(256)), int(random->bounded(256)), 255);
    }
    return image;
}

// A browser offers a copied picture under every encoding its toolkit writes, and encodes it anew for each request
// before it can tell its size. Only the encodings that end in the copy are asked for, save the PNG, which is asked
// first because it is the one kept whenever it fits; the stored item holds the page's HTML and the one picture.
TEST(PictureCaptureX11, ABrowsersPictureIsReadInTheEncodingsItKeepsOnly)
{
    auto reader = X11Pasteboard::create();
    ASSERT_TRUE(reader);
    QTemporaryDir folder;
    auto store
        = HistoryStore::open(folder.filePath(QStringLiteral("history.sqlite")), StorePolicy(2000, qint64(1) << 34, 30))
              .takeResult();
    ASSERT_TRUE(store);
    const QByteArray html = "<img src=\"https://pictures.example.org/landscape.png\">";

    struct Case {
        const char* name;
        QImage picture;
        QString keptType;
        QStringList requested;
    } cases[] = {
        { "a picture whose PNG fits", gradient(300, 200), QStringLiteral("public.png"), { "image/png", "text/html" } },
        { "3000 x 2000, no lossless encoding fits", grainyPhoto(3000, 2000), QStringLiteral("public.jpeg"),
            { "image/png", "image/jpeg", "text/html" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray png = encoded(c.picture, "PNG");
        const QByteArray jpeg = encoded(c.picture, "JPEG");
        const QByteArray bmp = encoded(c.picture, "BMP");
        const QByteArray tiff = encoded(c.picture, "TIFF");
        const QByteArray ico = encoded(c.picture.scaled(64, 64), "ICO");
        const QByteArray kept = c.keptType == QLatin1String("public.png") ? png : jpeg;
        const QString log = folder.filePath(QStringLiteral("requests-%1.log").arg(c.picture.width()));
        const qint64 before = (*reader)->changeCount();
        test::XClients clients;
        clients.slowOffer(log, 1,
            { { "text/html", html }, { "text/_moz_htmlinfo", "0,0" }, { "image/png", png }, { "image/jpeg", jpeg },
                { "image/bmp", bmp }, { "image/x-bmp", bmp }, { "image/x-MS-bmp", bmp }, { "image/x-icon", ico },
                { "image/x-ico", ico }, { "image/x-win-bitmap", ico }, { "image/vnd.microsoft.icon", ico },
                { "application/ico", ico }, { "image/ico", ico }, { "image/icon", ico }, { "text/ico", ico },
                { "image/tiff", tiff } });
        ASSERT_TRUE(QTest::qWaitFor([&] { return (*reader)->changeCount() != before; }, 5000));

        auto contents = (*reader)->open();
        const auto result = PasteboardSnapshot::take(*contents, QStringLiteral("firefox"), {});
        ASSERT_TRUE(result.has_value()) << qPrintable(result.error().errorDescription());
        ASSERT_TRUE(result->has_value());
        EXPECT_FALSE(contents->failed());
        QFile requests(log);
        ASSERT_TRUE(requests.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromLatin1(requests.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), c.requested);

        const auto id = (*store)
                            ->insert(**result, QStringLiteral("Firefox"), QStringLiteral("firefox"),
                                QDateTime::currentDateTimeUtc())
                            .result();
        ASSERT_TRUE(id.has_value());
        const auto stored = (*store)->payload(*id).result();
        ASSERT_TRUE(stored.has_value() && stored->has_value());
        ASSERT_EQ((*stored)->items().size(), 1);
        QStringList types;
        for (const Representation& rep : (*stored)->items()[0])
            types << rep.type;
        EXPECT_EQ(types.size(), 2);
        EXPECT_TRUE(types.contains(QStringLiteral("public.html"))) << qPrintable(types.join(' '));
        EXPECT_EQ((*stored)->imageData(), kept);
        EXPECT_EQ((*stored)->kind(), ClipKind::image);
        // The kept encoding makes the item's thumbnail (made after the insert, which stores none).
        const auto thumbnail = (*store)->refreshThumbnail(*id).result();
        ASSERT_TRUE(thumbnail.has_value());
        EXPECT_TRUE(thumbnail->has_value());
    }
}

} // namespace
