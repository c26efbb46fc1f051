/*
 * Checks how ImagePalette reads colours from a QImage: the dominant ones through colors(), a
 * single pixel through color(), and their text form through hex(). Two helpers paint synthetic
 * pictures with known pixel counts, so expected results can be worked out by hand. Expected
 * colours are 0xRRGGBB without alpha, and lists are compared in order, so ranking is tested along
 * with the values. The tests share no state and can run in any order.
 */
#include "preview/ImagePalette.h"

#include <QColorSpace>
#include <QImage>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

    // An image of `side` x `side` pixels filled row by row with runs of colours, each given with its count.
    QImage paletteRuns(int side, const QList<std::pair<QRgb, int>>& runs)
    {
        QImage image(side, side, QImage::Format_ARGB32);
        // A QImage made from a size starts with undefined pixels. Clearing it keeps pixels that
        // the runs don't reach out of the palette, as their alpha is 0.
        image.fill(Qt::transparent);
        // Runs on across all the colours, so their counts together must not exceed side * side.
        // With side 64, index 3000 lands at x = 56, y = 46.
        int at = 0;
        for (const auto& [rgba, count] : runs)
            for (int i = 0; i < count; ++i, ++at)
                image.setPixel(at % side, at / side, rgba);
        return image;
    }

    QImage paletteFlat(int w, int h, QRgb rgba)
    {
        QImage image(w, h, QImage::Format_ARGB32);
        // This overload stores the raw pixel value, which in ARGB32 has the same layout as QRgb,
        // so the caller's alpha is kept and must be given: 0xFF336699, not 0x336699.
        image.fill(rgba);
        return image;
    }

    TEST(ImagePaletteTest, DominantColoursFollowTheRules)
    {
        struct Case {
            const char* name;
            QImage image;
            int count;
            // Most frequent first; a different order fails the comparison.
            QList<quint32> expected;
        };
        // 64 x 64 images are sampled pixel for pixel.
        const QList<Case> cases {
            { "a count of 0 gives nothing", paletteFlat(64, 64, 0xFF336699), 0, {} },
            { "a negative count gives nothing", paletteFlat(64, 64, 0xFF336699), -3, {} },
            { "all pixels below half alpha give nothing", paletteFlat(64, 64, qRgba(255, 0, 0, 127)), 8, {} },
            { "alpha exactly 128 counts", paletteFlat(64, 64, qRgba(255, 255, 255, 128)), 8, { 0xFFFFFF } },
            { "a flat colour comes once", paletteFlat(64, 64, 0xFF336699), 8, { 0x336699 } },
            { "a flat colour with a count of 1", paletteFlat(17, 5, 0xFF336699), 1, { 0x336699 } },
            // 128 and 138 share a bucket: its mean stands for both.
            { "greys 128 and 138 never both",
                paletteRuns(64, { { qRgb(128, 128, 128), 3000 }, { qRgb(138, 138, 138), 1096 } }), 8, { 0x828282 } },
            { "greys 140 and 150 (distance 17.3): the rarer is dropped",
                paletteRuns(64, { { qRgb(140, 140, 140), 3000 }, { qRgb(150, 150, 150), 1096 } }), 8, { 0x8C8C8C } },
            { "distance exactly 52 is taken", paletteRuns(64, { { qRgb(0, 0, 0), 3000 }, { qRgb(52, 0, 0), 1096 } }), 8,
                { 0x000000, 0x340000 } },
            { "distance just below 52 is not", paletteRuns(64, { { qRgb(0, 0, 0), 3000 }, { qRgb(30, 42, 0), 1096 } }),
                8, { 0x000000 } },
            { "equal counts keep key order: lower red bucket first",
                paletteRuns(64, { { qRgb(200, 0, 0), 2048 }, { qRgb(0, 0, 200), 2048 } }), 8, { 0x0000C8, 0xC80000 } },
            { "a bucket gives its mean, not its edge", paletteRuns(64, { { 0xFF100000, 2048 }, { 0xFF1F0000, 2048 } }),
                8, { 0x170000 } },
            { "no more than count colours",
                paletteRuns(64, { { qRgb(255, 0, 0), 2000 }, { qRgb(0, 255, 0), 1500 }, { qRgb(0, 0, 255), 596 } }), 2,
                { 0xFF0000, 0x00FF00 } },
            { "the most frequent first",
                paletteRuns(64, { { qRgb(255, 0, 0), 596 }, { qRgb(0, 255, 0), 1500 }, { qRgb(0, 0, 255), 2000 } }), 8,
                { 0x0000FF, 0x00FF00, 0xFF0000 } },
            { "a null image gives nothing", QImage(), 8, {} },
            { "a zero-size image gives nothing", QImage(0, 0, QImage::Format_ARGB32), 8, {} },
        };
        // The runs of each 64 x 64 case add up to 4096, one per sample. Means are cut down, not
        // rounded: (128 * 3000 + 138 * 1096) / 4096 is 130.7 and gives 0x82, and 16 with 31 gives
        // 23, or 0x17. For the distance limit of 52, (30, 42, 0) lies about 51.6 from black and is
        // dropped.
        for (const Case& c : cases)
            EXPECT_EQ(ImagePalette::colors(c.image, c.count), c.expected) << c.name;
    }

    TEST(ImagePaletteTest, LargeAndOddImagesAreSampledNotAveraged)
    {
        // A 4000 x 10 picture, left half red and right half blue: stretched into the 64 x 64 samples without
        // interpolation, no purple appears between them.
        QImage wide(4000, 10, QImage::Format_RGB32);
        wide.fill(qRgb(255, 0, 0));
        for (int y = 0; y < 10; ++y)
            for (int x = 2000; x < 4000; ++x)
                wide.setPixel(x, y, qRgb(0, 0, 255));
        // Each half fills 32 of the 64 sample columns, so the counts tie and blue comes first by
        // its lower red bucket, although it is on the right.
        EXPECT_EQ(ImagePalette::colors(wide, 8), (QList<quint32> { 0x0000FF, 0xFF0000 }));
        // A one-pixel image fills every sample.
        EXPECT_EQ(ImagePalette::colors(paletteFlat(1, 1, 0xFF0A0B0C), 8), QList<quint32> { 0x0A0B0C });
    }

    TEST(ImagePaletteTest, OnePixelsColour)
    {
        // Width and height differ so that swapped coordinates show up: (2, 1) is inside, while (1,
        // 2) would not be.
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        image.setPixel(0, 0, qRgba(10, 20, 30, 255));
        image.setPixel(2, 1, qRgba(200, 100, 50, 255));
        image.setPixel(1, 1, qRgba(255, 0, 0, 128)); // half transparent
        struct Case {
            const char* name;
            int x, y;
            // Empty means outside the image, which must stay distinct from 0x000000, the answer
            // for a fully transparent pixel.
            std::optional<quint32> expected;
        };
        const QList<Case> cases {
            { "top-left", 0, 0, 0x0A141E },
            { "bottom-right, row 0 at the top", 2, 1, 0xC86432 },
            { "transparent is black", 1, 0, 0x000000 },
            { "half transparent is un-premultiplied", 1, 1, 0xFF0000 },
            { "x = width is outside", 3, 0, std::nullopt },
            { "y = height is outside", 0, 2, std::nullopt },
            { "negative x", -1, 0, std::nullopt },
            { "negative y", 0, -1, std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(ImagePalette::color(image, c.x, c.y), c.expected) << c.name;
        EXPECT_EQ(ImagePalette::color(QImage(), 0, 0), std::nullopt) << "no image";
    }

    TEST(ImagePaletteTest, ColoursOfAnotherSpaceAreReadInSrgb)
    {
        QImage image = paletteFlat(4, 4, qRgb(255, 0, 0));
        // Only tags the image: the stored values stay (255, 0, 0) but now mean Display P3 red, so
        // the conversion to sRGB is left to the code under test.
        image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        const std::optional<quint32> red = ImagePalette::color(image, 0, 0);
        ASSERT_TRUE(red);
        // Display P3's pure red lies outside sRGB: clipped, it is still the reddest sRGB can show.
        EXPECT_EQ(*red >> 16, 0xFFu);
        // A flat image fills a single bucket whose mean is the colour itself, so both functions
        // must agree exactly after conversion.
        EXPECT_EQ(ImagePalette::colors(image, 8), QList<quint32> { *red });
    }

    TEST(ImagePaletteTest, HexText)
    {
        // Small values are padded with zeros to six digits, and letters are upper case.
        const QList<std::pair<quint32, QString>> cases {
            { 0, "#000000" }, { 0x1A, "#00001A" }, { 0x00000F, "#00000F" }, { 0xABCDEF, "#ABCDEF" },
            { 0xFF123456, "#123456" }, // the top byte is ignored
        };
        for (const auto& [value, text] : cases)
            EXPECT_EQ(ImagePalette::hex(value), text) << value;
    }

} // namespace
} // namespace velmo::test
