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

} // namespace
