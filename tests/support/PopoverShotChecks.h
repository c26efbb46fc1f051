#pragma once

#include "support/ShotChecks.h"
#include "theme/AnchoredPanel.h"
#include "theme/AnchoredSurface.h"

#include <gtest/gtest.h>

namespace velmo::test {

// Waits until a popover's entrance has ended and grabs its window.
inline QImage popoverShot(const AnchoredPanel& panel)
{
    EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.window()));
    EXPECT_TRUE(waitForStillness(panel.surface()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.surface()->inEntrance(); }, 5000));
    return panel.window()->grab().toImage();
}

// A popover's picture: nothing outside its rounded corners, the look's tint along its inner edge, and ink
// (text or symbols) standing out from the tint.
inline void expectPopoverPicture(const AnchoredPanel& panel, const QImage& shot, const std::string& name)
{
    const AnchoredSurface* surface = panel.surface();
    const int w = surface->width();
    const int h = surface->height();
    for (const QPointF corner : { QPointF(0, 0), QPointF(w - 1, 0), QPointF(0, h - 1), QPointF(w - 1, h - 1) })
        EXPECT_EQ(shotColour(shot, corner).alpha(), 0)
            << name << ": drawn outside the rounded corner at " << corner.x() << "," << corner.y();
    const QColor tint = surface->tintColor();
    const QColor edge = shotColour(shot, QPointF(4, h / 2));
    EXPECT_TRUE(coloursNear(edge, tint, 4)) << name << ": " << colourText(edge) << " for " << colourText(tint);
    EXPECT_GT(inkContrast(shot, surface->rect().adjusted(8, 8, -8, -8), tint), 80) << name << ": no ink";
}

} // namespace velmo::test
