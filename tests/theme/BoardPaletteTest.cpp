/*
 * Checks that indexes outside the palette, negative ones included, wrap back into it, with
 * paletteIndex and color agreeing on the result.
 */
#include "theme/BoardPalette.h"

#include "model/Board.h"

#include <climits>
#include <gtest/gtest.h>

using namespace velmo;

TEST(BoardPalette, IndexWrapsIntoTheNineColours)
{
    const auto& colors = BoardPalette::colors();
    ASSERT_EQ(colors.size(), Board::paletteSize);
    struct Case {
        int index;
        int wrapped;
    };
    // C++ gives -10 % 9 as -1, so 9 is added to reach 8. The int limits would expose a wrap that
    // overflows.
    const Case cases[] = { { 0, 0 }, { 4, 4 }, { 9, 0 }, { -1, 8 }, { -10, 8 }, { -9, 0 }, { INT_MAX, INT_MAX % 9 },
        { INT_MIN, ((INT_MIN % 9) + 9) % 9 } };
    for (const auto& c : cases) {
        EXPECT_EQ(Board::paletteIndex(c.index), c.wrapped) << c.index;
        EXPECT_EQ(BoardPalette::color(c.index), colors[c.wrapped]) << c.index;
    }
    // Index 0 is the blue of the palette, 4 orange, 8 grey.
    EXPECT_NEAR(colors[0].blueF(), 0.988, 0.002);
    EXPECT_NEAR(colors[4].redF(), 0.96, 0.002);
    EXPECT_NEAR(colors[8].greenF(), 0.58, 0.002);
}
