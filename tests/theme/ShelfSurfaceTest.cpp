/*
 * Checks the shelf's background, edges and logo by painting them into transparent images and
 * reading single pixels, and by asking live widgets for their state. FrostTint does the painting:
 * its static functions are tried directly with a chosen look, while the tint and surface widgets
 * must follow VelmoTheme::apply and m_desktop without being rebuilt. Sample points are chosen with
 * the corner radius in mind, so that each lies clearly in a corner, on a straight edge or in the
 * middle.
 */
#include "support/ThemeFixture.h"

#include "theme/FrostTint.h"
#include "theme/LogoView.h"
#include "theme/MascotView.h"
#include "theme/ShelfEdge.h"
#include "theme/ShelfSurface.h"

#include <QPainter>

using namespace velmo;
using namespace velmo::test;
using Look = FrostTint::Look;

namespace {

class ShelfSurfaceTest : public ThemeFixture { };

// Starts from a fully transparent image, so the alpha read back is the tint's own, and a pixel
// that stays at 0 was not painted. The radius is 26 on an area of 200 by 120.
QImage paintTint(Look look, bool solid, FrostTint::Corners corners = FrostTint::AllCorners)
{
    QImage img(200, 120, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    FrostTint::paint(p, QRectF(0, 0, 200, 120), look, solid, 26, corners);
    return img;
}

} // namespace

TEST(ShelfEdge, StoredValues)
{
    const QStringList names { "bottom", "top", "left", "right" };
    ASSERT_EQ(ShelfEdges::allCases.size(), 4);
    // The list order is part of the check: the edge at each index must have the name at that
    // index, and the name must lead back to the same edge.
    for (int i = 0; i < 4; ++i) {
        const ShelfEdge e = ShelfEdges::allCases[i];
        EXPECT_EQ(ShelfEdges::rawValue(e), names[i]);
        EXPECT_EQ(ShelfEdges::fromRawValue(names[i]), e);
        EXPECT_EQ(ShelfEdges::isVertical(e), e == ShelfEdge::left || e == ShelfEdge::right);
    }
    // The match is exact: different case or a leading space is refused, not corrected.
    for (const char* other : { "", "Bottom", "middle", " left" })
        EXPECT_FALSE(ShelfEdges::fromRawValue(QString::fromLatin1(other))) << other;
}

TEST_F(ShelfSurfaceTest, LookFollowsTheAppearanceAndTheGlassChoice)
{
    FrostTint tint;
    EXPECT_EQ(tint.look(), Look::Clear); // no settings: clear glass
    VelmoTheme::apply("dark");
    EXPECT_EQ(tint.look(), Look::Dark);
    VelmoTheme::apply("night");
    EXPECT_EQ(tint.look(), Look::Night);
    EXPECT_TRUE(tint.testAttribute(Qt::WA_TransparentForMouseEvents)); // clicks fall through
}

TEST_F(ShelfSurfaceTest, ReducedTransparencyPaintsOpaqueWithoutGlowOrGrain)
{
    for (const Look look : { Look::Night, Look::Dark, Look::Clear, Look::Light }) {
        const QImage solid = paintTint(look, true);
        const QImage glass = paintTint(look, false);
        EXPECT_EQ(qAlpha(solid.pixel(100, 60)), 255) << int(look);
        EXPECT_LT(qAlpha(glass.pixel(100, 60)), 255) << int(look);
        // Outside the rounded corner nothing is painted.
        EXPECT_EQ(qAlpha(solid.pixel(1, 1)), 0) << int(look);
    }
    // The clear look under Reduce Transparency is one flat fill, no hairline.
    const QImage flat = paintTint(Look::Clear, true);
    const QColor expected = QColor::fromRgbF(0.95f, 0.96f, 0.98f);
    // The middle and three points close to straight edges, away from the rounding. A hairline
    // would change the edge points but not the middle.
    for (const QPoint pt : { QPoint(100, 60), QPoint(100, 1), QPoint(1, 60), QPoint(100, 118) })
        EXPECT_EQ(QColor(flat.pixel(pt)).name(QColor::HexArgb), expected.name(QColor::HexArgb))
            << pt.x() << "," << pt.y();
    // Without it the grain makes the light look uneven; solid it is smooth along a row.
    const QImage grainy = paintTint(Look::Light, false);
    const QImage smooth = paintTint(Look::Light, true);
    bool varies = false;
    // Twenty neighbouring pairs are compared. One difference is enough to show the grain, since
    // two grains may happen to match, but on the solid look every pair must be equal.
    for (int x = 40; x < 60; ++x) {
        varies |= grainy.pixel(x, 60) != grainy.pixel(x + 1, 60);
        EXPECT_EQ(smooth.pixel(x, 60), smooth.pixel(x + 1, 60));
    }
    EXPECT_TRUE(varies);
}

TEST_F(ShelfSurfaceTest, CornerMaskRoundsOnlyTheNamedCorners)
{
    const QPainterPath top = FrostTint::path(QRectF(0, 0, 100, 60), 20, FrostTint::TopLeft | FrostTint::TopRight);
    EXPECT_FALSE(top.contains(QPointF(1, 1)));
    EXPECT_FALSE(top.contains(QPointF(99, 1)));
    EXPECT_TRUE(top.contains(QPointF(1, 59)));
    EXPECT_TRUE(top.contains(QPointF(99, 59)));
    // A radius larger than the rectangle allows is kept within it.
    const QPainterPath huge = FrostTint::path(QRectF(0, 0, 40, 20), 100, FrostTint::AllCorners);
    // The small excess allows for rounding in the curve's coordinates.
    EXPECT_LE(huge.boundingRect().width(), 40.001);
    EXPECT_TRUE(huge.contains(QPointF(20, 10)));
    // Painted: the square bottom corner is filled, the rounded top one is not.
    const QImage img = paintTint(Look::Dark, true, FrostTint::TopLeft | FrostTint::TopRight);
    EXPECT_EQ(qAlpha(img.pixel(199, 119)), 255);
    EXPECT_EQ(qAlpha(img.pixel(199, 0)), 0);
}

TEST_F(ShelfSurfaceTest, GrainIsTwoPixelsAPointAndFaint)
{
    // Held by reference, because a copy would have its own address and the last check compares
    // addresses. 96 pixels at a ratio of 2 cover 48 points.
    const QImage& g = FrostTint::grain();
    EXPECT_EQ(g.size(), QSize(96, 96));
    EXPECT_EQ(g.devicePixelRatio(), 2.0);
    int maxAlpha = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            maxAlpha = std::max(maxAlpha, qAlpha(g.pixel(x, y)));
    EXPECT_LE(maxAlpha, 12); // 0.045 of 255
    EXPECT_GT(maxAlpha, 0);
    EXPECT_EQ(&g, &FrostTint::grain()); // made once
}

TEST_F(ShelfSurfaceTest, BorderAndMaterial)
{
    ShelfSurface surface;
    surface.resize(400, 120);
    surface.show();
    EXPECT_EQ(surface.borderWidth(), 0.5);
    m_desktop.setIncreaseContrast(true);
    // Read from the same surface without rebuilding it. Increased contrast stays on for the rest
    // of the test and widens the border, while the colours follow the look.
    EXPECT_EQ(surface.borderWidth(), 1.5);
    EXPECT_EQ(surface.borderColor(), QColor::fromRgbF(0.06f, 0.1f, 0.28f, 0.12f));
    EXPECT_EQ(surface.material(), "sidebar");
    EXPECT_TRUE(surface.glassVisible());
    m_desktop.setReduceTransparency(true);
    EXPECT_FALSE(surface.glassVisible());
    VelmoTheme::apply("dark");
    EXPECT_EQ(surface.material(), "popover");
    EXPECT_EQ(surface.borderColor(), QColor::fromRgbF(1, 1, 1, 0.12f));
    VelmoTheme::apply("night");
    EXPECT_EQ(surface.borderColor(), QColor::fromRgbF(0.62f, 0.71f, 1.0f, 0.22f));

    for (const ShelfEdge e : ShelfEdges::allCases) {
        surface.setEdge(e);
        EXPECT_EQ(surface.edge(), e);
        EXPECT_EQ(surface.tint()->corners(), FrostTint::Corners(FrostTint::AllCorners));
    }
    EXPECT_EQ(surface.tint()->geometry(), surface.rect());
}

TEST_F(ShelfSurfaceTest, LogoPlacesTheMascotWhereTheArtworkHasIt)
{
    LogoView logo;
    logo.resize(140, 40); // 140.148 rounds to whole pixels here
    logo.show();
    // The artwork is 20 units high, so a height of 40 doubles it: top 2.098 and height 35.804,
    // which round to (0, 2, 40, 36).
    EXPECT_EQ(logo.mascot()->geometry(), QRectF(0, 1.049 * 40 / 20, 40, 17.902 * 2).toRect());
    EXPECT_EQ(logo.accessibleName(), "Velmo");

    // Only the wordmark is drawn: nothing left of the mascot's place, ink to the right of it.
    QImage img(logo.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // Empty render flags leave out child widgets, so the mascot, a child of the logo, adds no ink;
    // the default flags would draw it.
    logo.render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
    int leftInk = 0;
    int rightInk = 0;
    // Counts pixels with any ink on each side of x = 39, one column short of the mascot's width of
    // 40.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            (x < 39 ? leftInk : rightInk) += qAlpha(img.pixel(x, y)) > 0;
    EXPECT_EQ(leftInk, 0);
    EXPECT_GT(rightInk, 100);

    logo.setCompact(true);
    // Compact, the mascot is 20 square and centred: (140 - 20) / 2 = 60 and (40 - 20) / 2 = 10.
    EXPECT_EQ(logo.mascot()->geometry(), QRect(60, 10, 20, 20));
    // Cleared again because render paints over what is there, and the old wordmark would remain.
    img.fill(Qt::transparent);
    logo.render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(img, [&] {
        QImage empty(logo.size(), QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }());

    EXPECT_FALSE(logo.darkArtwork());
    VelmoTheme::apply("night");
    EXPECT_TRUE(logo.darkArtwork());
}
