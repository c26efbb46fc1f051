/*
 * Renders small boards and inspects the results: pixels of the bitmap, the parts of each export
 * payload, and the PDF as reported by an external tool. The helpers build boards whose sizes are
 * known in advance, and board.layout() supplies the positions at which pixels are sampled. Layout
 * values are in points, so they must be multiplied by the bitmap scale before they are used as
 * pixel coordinates. A failed rendering is an empty optional, which is why results are asserted
 * before they are read.
 */
#include "moodboard/MoodboardPainter.h"
#include "moodboard/MoodboardStyle.h"
#include "moodboard/MoodboardSvg.h"
#include "support/RequiredTool.h"

#include <QBuffer>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velmo {
namespace {

    // The flat fill lets a test recognise the picture from any one pixel inside its tile.
    MoodboardItem painterPicture(int w, int h, QColor colour = QColor(40, 120, 200))
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        return { MoodboardItem::Image { image }, std::nullopt };
    }

    // Four pictures of 753 × 403 at regular spacing, palette off: a board of 1600 × 900 points.
    Moodboard painterWideBoard()
    {
        // The picture is exactly as wide as one of two columns, so its height stays 403 and the
        // board is 36 + 403 + 22 + 403 + 36 = 900 high.
        Moodboard board(QList<MoodboardItem>(4, painterPicture(753, 403)), {}, std::nullopt);
        board.options.palette = false;
        return board;
    }

    // Sixty tall pictures: about 17,600 points high, too tall for a bitmap at scale 2.
    Moodboard painterTallBoard()
    {
        // An aspect of 0.2 in five columns of 288 gives tiles 1440 high. Twelve rows with eleven
        // gaps and two margins come to 17,594.
        Moodboard board(QList<MoodboardItem>(60, painterPicture(20, 100)), {}, std::nullopt);
        board.options.palette = false;
        return board;
    }

    TEST(MoodboardPainterTest, BitmapAtScaleTwo)
    {
        const Moodboard board = painterWideBoard();
        EXPECT_EQ(board.layout().size, QSizeF(1600, 900));
        const auto bitmap = MoodboardPainter::bitmap(board, 2);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->size(), QSize(3200, 1800));
        // The pixel size is twice the board, but the device-independent size is not, so the image
        // must carry a device pixel ratio of 2.
        EXPECT_EQ(bitmap->deviceIndependentSize(), QSizeF(1600, 900));
        // The first tile's middle shows the picture, the margin the board fill.
        EXPECT_EQ(bitmap->pixelColor(2 * (36 + 300), 2 * (36 + 200)), QColor(40, 120, 200));
        EXPECT_EQ(bitmap->pixelColor(10, 10), QColor(Qt::white));

        const Moodboard tall = painterTallBoard();
        // Doubled, the height is 35,188 pixels and over the limit, while at scale 1 the same board
        // still fits.
        EXPECT_GT(tall.layout().size.height() * 2, MoodboardPainter::maxBitmapSide);
        EXPECT_FALSE(MoodboardPainter::bitmap(tall, 2));
        EXPECT_TRUE(MoodboardPainter::bitmap(tall, 1));
        EXPECT_FALSE(MoodboardPainter::payload(tall, MoodboardFormat::image));
        // The PDF does not depend on the bitmap limit. When the PNG cannot be made, the payload
        // keeps the PDF and drops the second part instead of failing as a whole.
        const auto pdfOnly = MoodboardPainter::payload(tall, MoodboardFormat::pdf);
        ASSERT_TRUE(pdfOnly);
        ASSERT_EQ(pdfOnly->items().size(), 1);
        ASSERT_EQ(pdfOnly->items()[0].size(), 1);
        EXPECT_EQ(pdfOnly->items()[0][0].type, "com.adobe.pdf");
        EXPECT_TRUE(pdfOnly->items()[0][0].data.startsWith("%PDF"));
    }

    TEST(MoodboardPainterTest, PayloadsPerFormat)
    {
        Moodboard board = painterWideBoard();
        // The title makes the board higher but not wider, so the decoded PNG is checked by its
        // width: 1600 points at scale 2.
        board.title = QStringLiteral("Trip");
        const auto image = MoodboardPainter::payload(board, MoodboardFormat::image);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->items().size(), 1);
        ASSERT_EQ(image->items()[0].size(), 1);
        EXPECT_EQ(image->items()[0][0].type, "public.png");
        QImage decoded = QImage::fromData(image->items()[0][0].data, "png");
        EXPECT_EQ(decoded.width(), 3200);

        const auto pdf = MoodboardPainter::payload(board, MoodboardFormat::pdf);
        ASSERT_TRUE(pdf);
        // This board is small enough for a bitmap, so the PDF comes with a PNG as its second part.
        // The order of the parts is checked as well as their presence.
        ASSERT_EQ(pdf->items()[0].size(), 2);
        EXPECT_EQ(pdf->items()[0][0].type, "com.adobe.pdf");
        EXPECT_EQ(pdf->items()[0][1].type, "public.png");

        const auto layers = MoodboardPainter::payload(board, MoodboardFormat::layers);
        ASSERT_TRUE(layers);
        ASSERT_EQ(layers->items()[0].size(), 2);
        EXPECT_EQ(layers->items()[0][0].type, "public.utf8-plain-text");
        EXPECT_EQ(layers->items()[0][1].type, "public.svg-image");
        // The same SVG source is offered under both types, so a target that accepts only plain
        // text receives the complete drawing.
        EXPECT_EQ(layers->items()[0][0].data, layers->items()[0][1].data);
        EXPECT_TRUE(layers->items()[0][0].data.startsWith("<svg xmlns="));
    }

    TEST(MoodboardPainterTest, PdfIsOnePageOfTheBoardSizeByVelmo)
    {
        // findExecutable() returns an empty string when the tool is not on the search path.
        const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        VELMO_REQUIRE_TOOL(!pdfinfo.isEmpty(), "pdfinfo (poppler-utils)");
        Moodboard board = painterWideBoard();
        board.title = QStringLiteral("Trip");
        const auto bytes = MoodboardPainter::pdf(board);
        ASSERT_TRUE(bytes);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("board.pdf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*bytes);
        // Closing flushes the buffered bytes to disk; without it the other process could read a
        // truncated PDF.
        file.close();
        QProcess info;
        info.start(pdfinfo, { file.fileName() });
        // The wait is limited to 20 seconds and also returns false if the process never started.
        ASSERT_TRUE(info.waitForFinished(20000));
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        EXPECT_EQ(info.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << out.toStdString();
        // Titled: the board grows by the title block.
        const QSizeF size = board.layout().size;
        // arg() prints a whole double without decimals, so 1600.0 is searched for as "1600". The
        // match shows that one layout unit is one PDF point.
        EXPECT_TRUE(out.contains(
            QRegularExpression(QStringLiteral("Page size:\\s+%1 x %2 pts").arg(size.width()).arg(size.height()))))
            << out.toStdString();
        EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Creator:\\s+Velmo\\n")))) << out.toStdString();
    }

    TEST(MoodboardPainterTest, ColourLabelsAndSwatchOutlines)
    {
        struct Case {
            quint32 rgb;
            bool pale;
        };
        // The two greys sit on either side of the limit: 0x99 is 153 / 255 = 0.6 and not yet pale,
        // while 0x9A is 154 / 255 = 0.604 and is.
        for (const Case c :
            { Case { 0xFFFFFF, true }, Case { 0x000000, false }, Case { 0x999999, false }, Case { 0x9A9A9A, true } }) {
            EXPECT_EQ(MoodboardStyle::isPale(c.rgb), c.pale) << std::hex << c.rgb;
            EXPECT_EQ(MoodboardStyle::colourLabel(c.rgb),
                c.pale ? QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.85f) : QColor::fromRgbF(1, 1, 1, 0.92f));
        }
        // The label is painted: a #999999 tile on a white board carries white text, #9A9A9A on a dark one dark text.
        for (const auto& [rgb, background] : { std::pair { quint32(0x999999), MoodboardOptions::Background::light },
                 std::pair { quint32(0x9A9A9A), MoodboardOptions::Background::dark } }) {
            Moodboard board({ { MoodboardItem::Color { rgb }, std::nullopt } }, {}, std::nullopt);
            board.options.background = background;
            board.options.palette = false;
            const auto bitmap = MoodboardPainter::bitmap(board, 1);
            ASSERT_TRUE(bitmap);
            const QRectF tile = board.layout().tiles[0].frame;
            // The sampled box is 80 × 24 pixels at the lower left of the tile, starting 18 in and
            // 40 above the bottom edge. Scale 1 lets layout values serve directly as pixels.
            const QRect label(int(tile.left() + 18), int(tile.bottom() - 40), 80, 24);
            int lighter = 0;
            int darker = 0;
            // QRect::bottom() and right() name the last row and column inside the rectangle, so
            // the loops include them.
            for (int y = label.top(); y <= label.bottom(); ++y)
                for (int x = label.left(); x <= label.right(); ++x) {
                    // Red alone is enough because tile and label are both grey. White text comes
                    // out near 247 and dark text near 45, so the limits of 194 and 113 separate
                    // them from the tile and leave softened glyph edges uncounted.
                    const int v = bitmap->pixelColor(x, y).red();
                    lighter += v > 0x9A + 40;
                    darker += v < 0x99 - 40;
                }
            // The opposite count must be zero, which rules out both a label in the wrong colour
            // and a box that reaches past the tile onto the board.
            if (rgb == 0x999999) {
                EXPECT_GT(lighter, 20);
                EXPECT_EQ(darker, 0);
            } else {
                EXPECT_GT(darker, 20);
                EXPECT_EQ(lighter, 0);
            }
        }
    }

    TEST(MoodboardPainterTest, BadPicturesAndEmptyBoards)
    {
        // Zero-size, null and fully transparent pictures, an empty board and odd titles all render.
        QImage transparent(50, 50, QImage::Format_ARGB32_Premultiplied);
        // A new QImage of a given size has uninitialised pixels, so the fill is needed to make it
        // really transparent.
        transparent.fill(Qt::transparent);
        Moodboard board({ { MoodboardItem::Image { QImage() }, QStringLiteral("x") },
                            { MoodboardItem::Image { transparent }, std::nullopt },
                            { MoodboardItem::Image { QImage(0, 0, QImage::Format_RGB32) }, std::nullopt } },
            {}, QStringLiteral("  <b>\u0001\n</b>  "));
        board.options.layout = MoodboardOptions::Layout::grid;
        EXPECT_TRUE(board.palette.isEmpty());
        const auto bitmap = MoodboardPainter::bitmap(board, 1);
        ASSERT_TRUE(bitmap);
        // The zero-size picture leaves the board fill in its tile.
        const QRectF tile = board.layout().tiles[2].frame;
        // The tile is found through layout() because the title and the grid rows shift it; at
        // scale 1 its centre is also the pixel position.
        EXPECT_EQ(bitmap->pixelColor(tile.center().toPoint()), QColor(Qt::white));
        EXPECT_TRUE(MoodboardPainter::pdf(board));

        // A board without items still has its margins, so there is an area to render.
        const Moodboard empty({}, {}, std::nullopt);
        EXPECT_TRUE(MoodboardPainter::bitmap(empty, 2));
        EXPECT_TRUE(MoodboardPainter::payload(empty, MoodboardFormat::pdf));
        EXPECT_TRUE(MoodboardPainter::payload(empty, MoodboardFormat::layers));
    }

} // namespace
} // namespace velmo
