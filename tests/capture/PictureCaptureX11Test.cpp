#include "capture/PasteboardSnapshot.h"
#include "platform/x11/X11Pasteboard.h"

#include <QBuffer>
#include <QImage>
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

} // namespace
