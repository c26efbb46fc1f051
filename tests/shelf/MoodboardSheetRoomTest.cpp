// The moodboard sheet over a bottom shelf on short screens: it opens above the shelf, clear of the header and
// the selection bar, and cut to the room there, its content scrolling.
#include "moodboard/MoodboardEntry.h"
#include "shelf/window/ShelfGeometry.h"
#include "theme/PopoverPlacement.h"

#include <gtest/gtest.h>

using namespace velmo;

namespace {

TEST(MoodboardSheetRoomTest, TheSheetFitsAboveABottomShelf)
{
    for (const QSize size : { QSize(1280, 720), QSize(1440, 900) }) {
        const QRect screen(QPoint(0, 0), size);
        const QRect shelf = ShelfGeometry::frame(ShelfEdge::bottom, screen, screen, 1.0);
        const QSize sheet = MoodboardEntry::sheetSize(screen, shelf, ShelfEdge::bottom);
        // Hung from the shelf itself (no button at hand), as a pinboard's moodboard is.
        const QPoint at = shelf.topLeft() + MoodboardEntry::sheetAnchor(shelf.size(), ShelfEdge::bottom);
        const auto placed
            = PopoverPlacement::place(QRect(at, QSize(1, 1)), sheet, PopoverPlacement::Edge::Above, screen);
        EXPECT_EQ(placed.side, PopoverPlacement::Edge::Above) << size.height();
        EXPECT_TRUE(screen.contains(placed.frame)) << size.height();
        EXPECT_LT(placed.frame.bottom(), shelf.top()) << size.height() << ": the sheet covers the shelf's header";
        EXPECT_LT(placed.frame.height(), sheet.height()) << size.height() << ": its content scrolls";
        EXPECT_EQ(placed.frame.width(), sheet.width()) << size.height();
    }
    // Below a top shelf, the same from its bottom edge.
    const QRect screen(0, 0, 1280, 720);
    const QRect top = ShelfGeometry::frame(ShelfEdge::top, screen, screen, 1.0);
    const QPoint at = top.topLeft() + MoodboardEntry::sheetAnchor(top.size(), ShelfEdge::top);
    const auto below = PopoverPlacement::place(QRect(at, QSize(1, 1)),
        MoodboardEntry::sheetSize(screen, top, ShelfEdge::top), PopoverPlacement::Edge::Below, screen);
    EXPECT_GT(below.frame.top(), top.bottom());
    EXPECT_TRUE(screen.contains(below.frame));
}

// Beside a side shelf the sheet opens in the room the shelf leaves, from the top of the screen: wholly on the
// screen, covering none of the cards, its Copy button with it (also on a 1024 pixels wide screen).
TEST(MoodboardSheetRoomTest, BesideASideShelfTheSheetStaysOnTheScreenAndOffTheCards)
{
    for (const ShelfEdge edge : { ShelfEdge::right, ShelfEdge::left }) {
        for (const QSize size : { QSize(1024, 768), QSize(1280, 720), QSize(1366, 768) }) {
            const QRect screen(QPoint(0, 0), size);
            const QRect shelf = ShelfGeometry::frame(edge, screen, screen, 1.0);
            const QSize sheet = MoodboardEntry::sheetSize(screen, shelf, edge);
            const QPoint at = shelf.topLeft() + MoodboardEntry::sideSheetAnchor(shelf, screen, edge);
            const auto placed
                = PopoverPlacement::place(QRect(at, QSize(1, 1)), sheet, PopoverPlacement::Edge::Below, screen);
            SCOPED_TRACE(std::to_string(size.width()) + (edge == ShelfEdge::right ? " right" : " left"));
            EXPECT_TRUE(screen.contains(placed.frame));
            EXPECT_FALSE(placed.frame.intersects(shelf)) << "the sheet covers the cards";
            EXPECT_GE(placed.frame.width(), 400) << "room for the preview and the choices";
        }
    }
}

} // namespace
