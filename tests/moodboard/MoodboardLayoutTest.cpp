/*
 * Checks the geometry of a mood board by comparing computed rectangles with worked-out numbers.
 * The tests on equal squares go through squares(), which calls MoodboardLayout::make and lets
 * count, options, palette size, title and captions vary separately; the last test builds a
 * Moodboard and calls layout(), so tile heights come from the items. The expected values share one
 * model: a margin of 36, a gap of 22 at regular spacing and column widths rounded down. Changing
 * one of these shifts expectations in several tests.
 */
#include "moodboard/MoodboardLayout.h"
#include "moodboard/Moodboard.h"

#include <QSet>
#include <gtest/gtest.h>

namespace velmo {
namespace {

    // The palette argument is a number of swatches, not a switch, and caption answers by tile
    // index.
    MoodboardLayout squares(int count, MoodboardOptions options = {}, int palette = 0, bool title = false,
        std::function<bool(int)> caption = {})
    {
        // Calling an empty std::function throws, so a missing caption is replaced by a predicate
        // that answers false.
        return MoodboardLayout::make(
            QList<double>(count, 1.0), {}, caption ? caption : [](int) { return false; }, options, palette, title);
    }

    // Two columns share 1600 - 72 - 22, which makes each 753 wide. The second starts at 36 + 753 +
    // 22 = 811, and the height is 811 + 753 + 36 = 1600.
    TEST(MoodboardLayoutTest, FourSquaresAtRegularSpacing)
    {
        MoodboardOptions options;
        options.palette = false;
        const MoodboardLayout layout = squares(4, options);
        EXPECT_EQ(layout.size, QSizeF(1600, 1600));
        ASSERT_EQ(layout.tiles.size(), 4);
        const QList<QPointF> origins { { 36, 36 }, { 811, 36 }, { 36, 811 }, { 811, 811 } };
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(layout.tiles[i].frame, QRectF(origins[i], QSizeF(753, 753))) << i;
            EXPECT_EQ(layout.tiles[i].index, i);
        }
        EXPECT_FALSE(layout.title);
        EXPECT_FALSE(layout.paletteLabel);
    }

    // The column count does not simply grow with the items: three items form one row of three, but
    // four go back to two columns.
    TEST(MoodboardLayoutTest, ColumnsAndWidthByCount)
    {
        struct Case {
            int count;
            int columns;
            double width;
        };
        for (const Case c : { Case { 0, 1, 1200 }, Case { 1, 1, 1200 }, Case { 2, 2, 1200 }, Case { 3, 3, 1600 },
                 Case { 4, 2, 1600 }, Case { 9, 3, 1600 }, Case { 10, 4, 1600 }, Case { 16, 4, 1600 },
                 Case { 17, 5, 1600 }, Case { 60, 5, 1600 } }) {
            const MoodboardLayout layout = squares(c.count);
            EXPECT_EQ(layout.size.width(), c.width) << c.count;
            // Left edges are whole numbers, so tiles of one column collapse into a single entry
            // and the set size is the number of columns in use.
            QSet<double> lefts;
            for (const auto& tile : layout.tiles)
                lefts.insert(tile.frame.x());
            EXPECT_EQ(lefts.size(), c.count == 0 ? 0 : std::min(c.count, c.columns)) << c.count;
        }
        // Zero items: an empty board of margins.
        MoodboardOptions noPalette;
        noPalette.palette = false;
        // One gap is taken off even when there are no rows, which leaves a height of 50.
        EXPECT_EQ(squares(0, noPalette).size, QSizeF(1200, std::ceil(36 - 22 + 36)));
    }

    TEST(MoodboardLayoutTest, MasonryFillsTheShortestColumnFromTheLeft)
    {
        const MoodboardLayout layout = squares(5);
        ASSERT_EQ(layout.tiles.size(), 5);
        // Three columns have two gaps: 1484 / 3 = 494.67 becomes 494, with left edges at 36, 552
        // and 1068.
        const double c = std::floor((1600 - 72 - 44) / 3.0);
        // After three equal squares the columns are level again, and a tie goes to the leftmost,
        // so tile 3 returns to column 0.
        const QList<int> columns { 0, 1, 2, 0, 1 };
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(layout.tiles[i].frame.x(), 36 + columns[i] * (c + 22)) << i;
        EXPECT_EQ(layout.tiles[3].frame.y(), 36 + c + 22);
    }

    TEST(MoodboardLayoutTest, AspectsAreClampedIncludingZeroAndInfinity)
    {
        // Aspect is width over height, held between 0.2 and 5, so heights run from 2470 down to 99
        // for c = 494. NaN compares false with both limits, so a plain comparison would not catch
        // it; it is laid out as a square.
        const QList<double> aspects { 10, 0.1, 0, std::numeric_limits<double>::infinity(), std::nan("") };
        const MoodboardLayout layout = MoodboardLayout::make(
            aspects, {}, [](int) { return false; }, MoodboardOptions {}, 0, false);
        const double c = std::floor((1600 - 72 - 44) / 3.0);
        EXPECT_EQ(layout.tiles[0].frame.height(), std::round(c / 5));
        EXPECT_EQ(layout.tiles[1].frame.height(), std::round(c / 0.2));
        EXPECT_EQ(layout.tiles[2].frame.height(), std::round(c / 0.2));
        EXPECT_EQ(layout.tiles[3].frame.height(), std::round(c / 5));
        EXPECT_EQ(layout.tiles[4].frame.height(), c);
        for (const auto& tile : layout.tiles)
            EXPECT_TRUE(std::isfinite(tile.frame.height()));
    }

    TEST(MoodboardLayoutTest, GridRowsLineUpBehindACaption)
    {
        MoodboardOptions options;
        options.layout = MoodboardOptions::Layout::grid;
        const MoodboardLayout layout = squares(6, options, 0, false, [](int i) { return i == 1; });
        const double c = layout.tiles[0].frame.width();
        EXPECT_EQ(layout.tiles[1].caption, QRectF(layout.tiles[1].frame.x() + 2, 36 + c + 8, c - 4, 20));
        // The one caption adds 30 to the whole first row, so tiles 3 and 5 also move down to 582,
        // although nothing above them has a caption.
        for (int i = 3; i < 6; ++i)
            EXPECT_EQ(layout.tiles[i].frame.y(), 36 + c + 30 + 22) << i;
    }

    TEST(MoodboardLayoutTest, TitleAndPaletteBlock)
    {
        MoodboardOptions tight;
        tight.spacing = MoodboardOptions::Spacing::tight;
        const MoodboardLayout titled = squares(1, tight, 7, true);
        EXPECT_EQ(titled.title, QRectF(36, 30, 1128, 64));
        EXPECT_EQ(titled.tiles[0].frame.y(), 36 + 76);
        const double tileBottom = titled.tiles[0].frame.bottom();
        EXPECT_EQ(titled.paletteLabel->y(), tileBottom + 28);
        ASSERT_EQ(titled.swatches.size(), 7);
        // Six gaps of 12 leave 1056 for seven swatches. Unlike columns, the result is not rounded
        // down, hence the tolerance.
        EXPECT_NEAR(titled.swatches[0].width(), (1128 - 72) / 7.0, 1e-9);
        EXPECT_NEAR(titled.swatches[0].width(), 150.857, 1e-3);

        MoodboardOptions airy;
        airy.spacing = MoodboardOptions::Spacing::airy;
        EXPECT_EQ(squares(1, airy, 1).paletteLabel->y(), squares(1, airy, 1).tiles[0].frame.bottom() + 40);

        // An equal share would be (1528 - 72) / 7 = 208 here, so the upper limit of 170 applies
        // instead.
        const MoodboardLayout wide = squares(3, MoodboardOptions {}, 7);
        EXPECT_EQ(wide.swatches[0].width(), 170);
        EXPECT_EQ(wide.swatches[1].x(), 36 + 170 + 12);
        EXPECT_EQ(wide.size.height(), std::ceil(wide.swatches[0].bottom() + 36));

        // The palette option on with an empty palette lays out no block.
        const MoodboardLayout empty = squares(3, MoodboardOptions {}, 0);
        EXPECT_FALSE(empty.paletteLabel);
        EXPECT_TRUE(empty.swatches.isEmpty());
        EXPECT_EQ(empty.size.height(), std::ceil(empty.tiles[0].frame.bottom() + 36));
    }

    TEST(MoodboardLayoutTest, TileHeightsOfBoardItems)
    {
        Moodboard board;
        // The long note is 2000 one-letter words, so its text can wrap at the spaces.
        board.items = {
            { MoodboardItem::Link { std::nullopt, QStringLiteral("t"), QStringLiteral("h") }, std::nullopt },
            { MoodboardItem::Link { QImage(10, 10, QImage::Format_RGB32), QStringLiteral("t"), QStringLiteral("h") },
                std::nullopt },
            { MoodboardItem::Color { 0x336699 }, std::nullopt },
            { MoodboardItem::Note { QStringLiteral("short"), false }, std::nullopt },
            { MoodboardItem::Note {
                  QString(4000, QLatin1Char('w')).replace(QStringLiteral("ww"), QStringLiteral("w ")), true },
                std::nullopt },
            { MoodboardItem::Image { QImage(0, 0, QImage::Format_RGB32) }, QStringLiteral("") },
        };
        board.options.palette = false;
        const MoodboardLayout layout = board.layout();
        // With c = 494 the link with a picture is 258.6 + 116, rounded to 375. The two notes land
        // on the shortest and tallest note heights, 207 and 642.
        const double c = layout.tiles[0].frame.width();
        EXPECT_EQ(layout.tiles[0].frame.height(), 116);
        EXPECT_EQ(layout.tiles[1].frame.height(), std::round(c / 1.91 + 116));
        EXPECT_EQ(layout.tiles[2].frame.height(), std::round(0.62 * c));
        EXPECT_EQ(layout.tiles[3].frame.height(), std::round(0.42 * c));
        EXPECT_EQ(layout.tiles[4].frame.height(), std::round(1.3 * c));
        // A zero-size picture counts as square; an empty caption gives no caption line.
        EXPECT_EQ(layout.tiles[5].frame.height(), c);
        EXPECT_FALSE(layout.tiles[5].caption);
    }

} // namespace
} // namespace velmo
