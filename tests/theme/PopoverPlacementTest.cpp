#include "theme/PopoverPlacement.h"

#include <gtest/gtest.h>

using namespace velmo;
using Edge = PopoverPlacement::Edge;

TEST(PopoverPlacement, SideFlipsOnlyWhenTheAskedSideIsTooSmallAndTheOtherRoomier)
{
    const QRect screen(0, 0, 1000, 800);
    struct Case {
        const char* what;
        QRect anchor;
        QSize size;
        Edge asked;
        Edge side;
        QRect frame;
    };
    const Case cases[] = {
        { "below with room", QRect(100, 100, 40, 20), QSize(200, 100), Edge::Below, Edge::Below,
            QRect(20, 126, 200, 100) },
        { "below near the bottom flips above", QRect(400, 740, 40, 20), QSize(200, 100), Edge::Below, Edge::Above,
            QRect(320, 634, 200, 100) },
        { "above near the top flips below", QRect(400, 20, 40, 20), QSize(200, 100), Edge::Above, Edge::Below,
            QRect(320, 46, 200, 100) },
        // Equal room above and below (384 each) but too little for 500: the asked side stays, cut to its room.
        { "tie keeps the asked side", QRect(400, 390, 40, 20), QSize(200, 500), Edge::Below, Edge::Below,
            QRect(320, 416, 200, 384) },
        { "wider than the screen pins to the right clamp", QRect(10, 100, 40, 20), QSize(990, 50), Edge::Below,
            Edge::Below, QRect(1000 - 990 - 8, 126, 990, 50) },
        { "left clamp", QRect(0, 100, 10, 20), QSize(200, 50), Edge::Below, Edge::Below, QRect(8, 126, 200, 50) },
        { "right clamp", QRect(990, 100, 10, 20), QSize(200, 50), Edge::Below, Edge::Below, QRect(792, 126, 200, 50) },
        { "taller than the screen: below, where there is room, cut to it", QRect(400, 100, 40, 20), QSize(100, 2000),
            Edge::Above, Edge::Below, QRect(370, 126, 100, 674) },
        { "zero size", QRect(100, 100, 40, 20), QSize(0, 0), Edge::Below, Edge::Below, QRect(120, 126, 0, 0) },
    };
    for (const auto& c : cases) {
        const auto placed = PopoverPlacement::place(c.anchor, c.size, c.asked, screen);
        EXPECT_EQ(placed.side, c.side) << c.what;
        EXPECT_EQ(placed.frame, c.frame) << c.what;
    }
}

// Menus and sheets taller than the room beside their anchor stay on the screen, cut to a height their content
// scrolls in: the item menu of a card with twelve pinboards (824 high) and the moodboard sheet over a bottom shelf.
TEST(PopoverPlacement, TallPopoversStayOnTheScreen)
{
    struct Case {
        const char* what;
        QRect screen;
        QRect anchor;
        QSize size;
        Edge asked;
        Edge side;
        QRect frame;
    };
    const Case cases[] = {
        // A card of a bottom shelf on 1280 x 720: the menu fits above it no more.
        { "item menu at 1280 x 720", QRect(0, 0, 1280, 720), QRect(300, 420, 40, 20), QSize(262, 824), Edge::Above,
            Edge::Above, QRect(189, 0, 262, 414) },
        // The same card on 1024 x 768.
        { "item menu at 1024 x 768", QRect(0, 0, 1024, 768), QRect(300, 468, 40, 20), QSize(262, 824), Edge::Above,
            Edge::Above, QRect(189, 0, 262, 462) },
        // The sheet hangs from the top of a bottom shelf: it stays above, in the room there, however roomier the
        // shelf's side is.
        { "sheet over a shelf at 1280 x 720", QRect(0, 0, 1280, 720), QRect(640, 347, 1, 1), QSize(1147, 627),
            Edge::Above, Edge::Above, QRect(67, 0, 1147, 341) },
        { "sheet over a shelf at 1440 x 900", QRect(0, 0, 1440, 900), QRect(720, 527, 1, 1), QSize(1147, 627),
            Edge::Above, Edge::Above, QRect(147, 0, 1147, 521) },
        // Less than the least room on either side: over the anchor, the screen's height less the margins.
        { "no room on either side", QRect(0, 0, 800, 300), QRect(400, 140, 20, 20), QSize(200, 500), Edge::Below,
            Edge::Below, QRect(310, 16, 200, 284) },
    };
    for (const auto& c : cases) {
        const auto placed = PopoverPlacement::place(c.anchor, c.size, c.asked, c.screen);
        EXPECT_EQ(placed.side, c.side) << c.what;
        EXPECT_EQ(placed.frame, c.frame) << c.what;
        EXPECT_TRUE(c.screen.contains(placed.frame)) << c.what;
    }
}

TEST(PopoverPlacement, SecondScreenStatusBarAndNoScreen)
{
    // A screen right of the first, its work area below a 30 pt panel.
    const QRect second(1920, 30, 1280, 994);
    const auto onSecond = PopoverPlacement::place(QRect(1930, 40, 30, 20), QSize(300, 200), Edge::Below, second);
    EXPECT_EQ(onSecond.frame, QRect(1928, 66, 300, 200));

    // A status-bar anchor may put the popover up to 40 above the work area's top.
    const QRect work(0, 30, 1000, 770);
    const auto bar = PopoverPlacement::place(QRect(500, 40, 20, 24), QSize(100, 30), Edge::Above, work, true);
    EXPECT_EQ(bar.side, Edge::Above);
    EXPECT_EQ(bar.frame.top(), 4);
    const auto plain = PopoverPlacement::place(QRect(500, 40, 20, 24), QSize(100, 30), Edge::Above, work, false);
    EXPECT_EQ(plain.side, Edge::Below);
    EXPECT_EQ(plain.frame.top(), 70);

    // No screen at all: the fixed 1440 by 900 frame.
    const auto none = PopoverPlacement::place(QRect(1400, 880, 20, 20), QSize(200, 100), Edge::Below, std::nullopt);
    EXPECT_EQ(none.side, Edge::Above);
    EXPECT_EQ(none.frame, QRect(1440 - 200 - 8, 880 - 6 - 100, 200, 100));
}
