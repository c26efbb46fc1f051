/*
 * Checks the pure geometry of the shelf: its frame on a screen, the size of its cards and the
 * margins around them. These build on each other, since a card's width, worked out from the
 * content size, goes into the margins. Side shelves and those at the top or bottom follow
 * different rules, so both kinds are tried, along with sizes small enough to reach the lower
 * limits.
 */
#include "shelf/window/ShelfGeometry.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

    TEST(ShelfGeometryTest, FramePerEdgeInTopLeftCoordinates)
    {
        // A 1440 × 900 screen whose work area leaves out a 25-pixel panel at the bottom.
        const QRect screen(0, 0, 1440, 900);
        // The work area ends 25 pixels above the screen's bottom, so a frame taken from the wrong
        // rectangle lands visibly off.
        const QRect work(0, 0, 1440, 875);
        // A work area only 300 tall above the screen's bottom (a tall panel at the top).
        const QRect shortWork(0, 600, 1440, 300);
        // A second screen to the right, with a top panel.
        const QRect second(1440, 0, 1920, 1080);
        const QRect secondWork(1440, 32, 1920, 1048);
        struct Case {
            const char* name;
            ShelfEdge edge;
            QRect screen, work;
            double scale;
            QRect frame;
        };
        // Frames keep 8 pixels from the edges. A left shelf is 875 − 16 = 859 tall, within the
        // work area, while a bottom one is placed from the screen's end at 900. The short work
        // area still limits its height: 300 − 16 = 284, which puts its top at 900 − 8 − 284 = 608.
        // Compact would give 320 × 0.82 = 262.4, below the minimum width of 300.
        const Case cases[] = {
            { "left, regular", ShelfEdge::left, screen, work, 1.0, QRect(8, 8, 320, 859) },
            { "left, compact: the minimum width", ShelfEdge::left, screen, work, 0.82, QRect(8, 8, 300, 859) },
            { "right", ShelfEdge::right, screen, work, 1.0, QRect(1440 - 8 - 320, 8, 320, 859) },
            { "bottom covers the panel", ShelfEdge::bottom, screen, work, 1.0, QRect(8, 900 - 8 - 365, 1424, 365) },
            { "bottom, compact", ShelfEdge::bottom, screen, work, 0.82, QRect(8, 900 - 8 - 312, 1424, 312) },
            { "bottom under a short work area", ShelfEdge::bottom, screen, shortWork, 1.0, QRect(8, 608, 1424, 284) },
            { "top", ShelfEdge::top, screen, work, 1.0, QRect(8, 8, 1424, 365) },
            { "top of a second screen", ShelfEdge::top, second, secondWork, 1.0, QRect(1448, 40, 1904, 365) },
            { "right of a second screen", ShelfEdge::right, second, secondWork, 1.0,
                QRect(1440 + 1920 - 8 - 320, 40, 320, 1032) },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(ShelfGeometry::frame(c.edge, c.screen, c.work, c.scale), c.frame);
        }
    }

    TEST(ShelfGeometryTest, CardSizeFillsTheStripWithinItsBounds)
    {
        // The height leads and the width follows in the proportion 272 to 292.
        const QSizeF bottom160 = ShelfGeometry::cardSize(ShelfEdge::bottom, QSizeF(1000, 160), 1.0);
        EXPECT_NEAR(bottom160.width(), 272.0 * 87 / 292, 1e-9); // about 81.04
        EXPECT_DOUBLE_EQ(bottom160.height(), 87);
        // Too low for any card, so the size stops at a tenth of the full one instead of reaching
        // zero or less.
        const QSizeF tiny = ShelfGeometry::cardSize(ShelfEdge::top, QSizeF(1000, 60), 1.0);
        EXPECT_DOUBLE_EQ(tiny.width(), 27.2);
        EXPECT_DOUBLE_EQ(tiny.height(), 29.2);
        EXPECT_EQ(ShelfGeometry::cardSize(ShelfEdge::bottom, QSizeF(1000, 2000), 0.82), QSizeF(272 * 0.82, 292 * 0.82));
        EXPECT_EQ(ShelfGeometry::cardSize(ShelfEdge::left, QSizeF(320, 900), 1.0), QSizeF(272, 292));
        // A narrow side shelf leads with the width instead: 290 − 2 × 24 = 242.
        EXPECT_DOUBLE_EQ(ShelfGeometry::cardSize(ShelfEdge::right, QSizeF(290, 900), 1.0).width(), 242);
    }

    TEST(ShelfGeometryTest, SideShelfCentresItsColumn)
    {
        // Takes the card's width from the same content size as the margins, so the two must agree.
        auto side = [](double width) {
            const QSizeF content(width, 800);
            const double card = ShelfGeometry::cardSize(ShelfEdge::right, content, 1.0).width();
            return ShelfGeometry::sectionInsets(ShelfEdge::right, content, card);
        };
        // (400 − 272) / 2 = 64 on each side.
        EXPECT_EQ(side(400), QMarginsF(64, 138, 64, 16));
        // 290 wide: the cards shrink to 242, which leaves 24 on each side.
        EXPECT_EQ(side(290), QMarginsF(24, 138, 24, 16));
        // Centring would leave only (280 − 272) / 2 = 4, so the side margin stops at 12.
        EXPECT_EQ(ShelfGeometry::sectionInsets(ShelfEdge::left, QSizeF(280, 800), 272), QMarginsF(12, 138, 12, 16));
        // A bottom shelf does not centre: its side margins stay at 14 although the content is far
        // wider than one card.
        EXPECT_EQ(ShelfGeometry::sectionInsets(ShelfEdge::bottom, QSizeF(1400, 365), 272), QMarginsF(14, 57, 14, 15));
    }

} // namespace
} // namespace velmo
