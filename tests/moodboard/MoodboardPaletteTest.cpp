/*
 * Checks how a moodboard gets its palette from its items and how the distance between two colours
 * is weighed. Small helpers build pictures and items, and the tests hand them to the Moodboard
 * constructor or straight to dominantColors. Colour tiles lead the palette, and picture colours
 * take the places left if they are far enough from what is already there. The tests share no
 * state, so they can run in any order.
 */
#include "moodboard/Moodboard.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace velmo {
namespace {

    QImage paletteSolid(QColor colour, int side = 40)
    {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        return image;
    }

    // A 40 × 40 red picture with its first `blue` pixels (row by row) dark blue.
    QImage paletteRedWithBlue(int blue)
    {
        // The loop below divides by 40, so it relies on the helper's default side. With 41 blue
        // pixels row 0 is full and the last one lands in column 40 % 40 = 0 of row 40 / 40 = 1.
        QImage image = paletteSolid(QColor(255, 0, 0));
        for (int i = 0; i < blue; ++i)
            image.setPixelColor(i % 40, i / 40, QColor(0, 0, 200));
        return image;
    }

    MoodboardItem paletteColour(quint32 rgb) { return { MoodboardItem::Color { rgb }, std::nullopt }; }
    MoodboardItem palettePicture(const QImage& image) { return { MoodboardItem::Image { image }, std::nullopt }; }

    TEST(MoodboardPaletteTest, ColourTilesComeFirstAndAreCapped)
    {
        const QList<quint32> nine { 0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666, 0x777777, 0x888888,
            0x999999 };
        QList<MoodboardItem> items;
        for (const quint32 c : nine)
            items.append(paletteColour(c));
        items.append(palettePicture(paletteSolid(QColor(0, 200, 0))));
        // Nine tiles give the first seven in item order. The green picture adds nothing, because
        // the tiles have already taken all seven places.
        EXPECT_EQ(Moodboard(items, {}, std::nullopt).palette, nine.mid(0, 7));

        // Tiles are not compared with one another, so the same colour twice stays twice. The least
        // distance holds for colours that come from pictures.
        EXPECT_EQ(Moodboard({ paletteColour(0xABCDEF), paletteColour(0xABCDEF) }, {}, std::nullopt).palette,
            (QList<quint32> { 0xABCDEF, 0xABCDEF }));
        EXPECT_TRUE(Moodboard({}, {}, std::nullopt).palette.isEmpty());
        EXPECT_TRUE(
            Moodboard({ { MoodboardItem::Note { QStringLiteral("x"), false }, std::nullopt } }, {}, std::nullopt)
                .palette.isEmpty());
    }

    TEST(MoodboardPaletteTest, PictureColoursJoinWhenFarFromThePalette)
    {
        // Red is close to a colour tile's near-red and stays out; green joins.
        QImage halves(40, 40, QImage::Format_ARGB32_Premultiplied);
        // This red is sqrt(0.3 · 25 + 0.59 · 25 + 0.11 · 25) = 5 away from 0xFF0000, far below the
        // 40 asked for. The green painted over the lower half is about 149 from its nearest tile,
        // the blue one.
        halves.fill(QColor(250, 5, 5));
        {
            // The inner scope ends the painter before the picture is copied into an item.
            QPainter p(&halves);
            p.fillRect(0, 20, 40, 20, QColor(0, 160, 0));
        }
        const Moodboard board(
            { paletteColour(0xFF0000), paletteColour(0x0000FF), paletteColour(0xFFFFFF), palettePicture(halves) }, {},
            std::nullopt);
        ASSERT_LE(board.palette.size(), 7);
        EXPECT_EQ(board.palette.mid(0, 3), (QList<quint32> { 0xFF0000, 0x0000FF, 0xFFFFFF }));
        // Stops the test here if the green did not join, since the next check reads palette[3].
        ASSERT_EQ(board.palette.size(), 4);
        EXPECT_LT(Moodboard::distance(board.palette[3], 0x00A000), 3);
        for (int i = 3; i < board.palette.size(); ++i)
            for (int j = 0; j < i; ++j)
                EXPECT_GE(Moodboard::distance(board.palette[i], board.palette[j]), 40);
    }

    TEST(MoodboardPaletteTest, DominantColourCases)
    {
        // One opaque colour: exactly that colour.
        EXPECT_EQ(Moodboard::dominantColors({ paletteSolid(QColor(18, 52, 86)) }, 6), QList<quint32> { 0x123456 });
        // Fully transparent, zero-size and null pictures give nothing.
        EXPECT_TRUE(Moodboard::dominantColors({ paletteSolid(Qt::transparent) }, 6).isEmpty());
        EXPECT_TRUE(Moodboard::dominantColors({ QImage(), QImage(0, 5, QImage::Format_RGB32) }, 6).isEmpty());
        // Half-transparent pixels (alpha 200) are no samples.
        EXPECT_TRUE(Moodboard::dominantColors({ paletteSolid(QColor(255, 0, 0, 200)) }, 6).isEmpty());
        // A cluster of exactly 2.5 % is dropped; one sample more and it stays.
        EXPECT_EQ(Moodboard::dominantColors({ paletteRedWithBlue(40) }, 6), QList<quint32> { 0xFF0000 });
        // The 40 × 40 picture has 1600 pixels: 40 blue ones are exactly 2.5 %, 41 are about 2.56
        // %. The result is ordered by share, so red stays first.
        EXPECT_EQ(Moodboard::dominantColors({ paletteRedWithBlue(41) }, 6), (QList<quint32> { 0xFF0000, 0x0000C8 }));
        // The 25th picture is not looked at.
        QList<QImage> pictures(24, paletteSolid(QColor(255, 0, 0)));
        pictures.append(paletteSolid(QColor(0, 0, 255)));
        EXPECT_EQ(Moodboard::dominantColors(pictures, 6), QList<quint32> { 0xFF0000 });
        // At most `count` colours.
        QImage stripes(40, 40, QImage::Format_RGB32);
        const QList<QColor> bands { Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::black, Qt::white, Qt::magenta,
            Qt::cyan };
        // Eight bands of five columns, x / 5 running from 0 to 7. Each holds 200 of 1600 pixels,
        // 12.5 %, so the share limit drops none of them and the count is what limits the result.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                stripes.setPixelColor(x, y, bands[x / 5]);
        EXPECT_EQ(Moodboard::dominantColors({ stripes }, 3).size(), 3);
        EXPECT_LE(Moodboard::dominantColors({ stripes }, 6).size(), 6);
    }

    TEST(MoodboardPaletteTest, WeightedDistance)
    {
        EXPECT_DOUBLE_EQ(Moodboard::distance(0xFFFFFF, 0xFFFFFF), 0);
        // The weights 0.3, 0.59 and 0.11 add up to 1, so black to white is 255. A full step in one
        // channel is about 140 for red, 196 for green and 85 for blue.
        EXPECT_DOUBLE_EQ(Moodboard::distance(0x000000, 0xFF0000), std::sqrt(0.3 * 255 * 255));
        EXPECT_DOUBLE_EQ(Moodboard::distance(0x000000, 0x00FF00), std::sqrt(0.59 * 255 * 255));
        EXPECT_DOUBLE_EQ(Moodboard::distance(0x0000FF, 0x000000), std::sqrt(0.11 * 255 * 255));
    }

} // namespace
} // namespace velmo
