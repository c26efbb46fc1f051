#include "preview/BubbleShape.h"
#include "support/ThemeFixture.h"

#include <QPainterPath>
#include <gtest/gtest.h>

namespace velmo::test {

using BubbleShapeTest = ThemeFixture;

TEST_F(BubbleShapeTest, CaretKeepsClearOfTheEnds)
{
    struct Case {
        qreal length;
        qreal asked;
        qreal drawn;
    };
    for (const Case& c :
        { Case { 500, 10, 44 }, Case { 500, 490, 456 }, Case { 500, 250, 250 }, Case { 60, 30, 16 } }) {
        EXPECT_DOUBLE_EQ(BubbleShape::clampedCaret(c.asked, c.length), c.drawn) << c.length << " " << c.asked;
        // The caret's tip stands under its middle and nowhere beside it.
        const QPainterPath path = BubbleShape::path(QSizeF(c.length, 300), c.asked);
        EXPECT_TRUE(path.contains(QPointF(c.drawn, 1.5))) << c.length << " " << c.asked;
        EXPECT_FALSE(path.contains(QPointF(c.drawn - 10, 3))) << c.length << " " << c.asked;
        EXPECT_FALSE(path.contains(QPointF(c.drawn + 10, 3))) << c.length << " " << c.asked;
    }
    // The tip reaches to 1 point short of the strip's outer edge.
    const QRectF bounds = BubbleShape::path(QSizeF(500, 300), 250).boundingRect();
    EXPECT_NEAR(bounds.top(), 1.0, 0.05);
    EXPECT_DOUBLE_EQ(bounds.bottom(), 300);
}

TEST_F(BubbleShapeTest, TipLiesOnTheCaretEdgeOfEachSide)
{
    BubbleShape shape;
    shape.resize(400, 300);
    shape.setCaretX(120);
    struct Case {
        CaretSide side;
        QPointF tip;
        QPointF inside; // a point in the caret, just off the edge
        QPointF outside; // beside the caret in the strip
    };
    const QList<Case> cases {
        { CaretSide::bottom, { 120, 300 }, { 120, 295 }, { 200, 295 } },
        { CaretSide::top, { 120, 0 }, { 120, 5 }, { 200, 5 } },
        { CaretSide::left, { 0, 180 }, { 5, 180 }, { 5, 80 } },
        { CaretSide::right, { 400, 180 }, { 395, 180 }, { 395, 80 } },
    };
    for (const Case& c : cases) {
        shape.setCaretSide(c.side);
        EXPECT_EQ(shape.tip(), c.tip) << int(c.side);
        const QPainterPath path = BubbleShape::outline(QSizeF(400, 300), c.side, 120);
        EXPECT_TRUE(path.contains(c.inside)) << int(c.side);
        EXPECT_FALSE(path.contains(c.outside)) << int(c.side);
        EXPECT_TRUE(path.contains(QPointF(200, 150))) << int(c.side);
    }
}

TEST_F(BubbleShapeTest, UnchangedUpdatesBuildPathAndMaskOnce)
{
    // No compositor: the window is cut to the outline.
    m_desktop.setCompositing(false);
    QWidget window;
    window.resize(500, 300);
    auto* shape = new BubbleShape(&window);
    shape->resize(500, 300);
    shape->setCaretX(200);
    const int paths = shape->pathBuilds();
    const int masks = shape->maskBuilds();
    shape->update(false);
    shape->update(false);
    EXPECT_EQ(shape->pathBuilds(), paths + 1);
    EXPECT_EQ(shape->maskBuilds(), masks + 1);
    EXPECT_FALSE(window.mask().isEmpty());
    EXPECT_TRUE(window.mask().contains(QPoint(250, 150)));
    EXPECT_FALSE(window.mask().contains(QPoint(2, 298))); // outside the rounded corner
    // A new caret position builds again.
    shape->setCaretX(260);
    shape->update(false);
    EXPECT_EQ(shape->pathBuilds(), paths + 2);
    EXPECT_EQ(shape->maskBuilds(), masks + 2);
    // With a compositor the window is painted translucent instead of cut.
    m_desktop.setCompositing(true);
    shape->update(false);
    EXPECT_TRUE(window.mask().isEmpty());
}

TEST_F(BubbleShapeTest, ColoursFollowTheLook)
{
    BubbleShape shape;
    for (const char* look : kLooks) {
        VelmoTheme::apply(QString::fromLatin1(look));
        shape.updateColors();
        // No blur behind the window here: the opaque card colours in every look.
        EXPECT_EQ(shape.fillColor(), ViewAppearance::resolved(&shape, Colors::velmoCard())) << look;
        EXPECT_EQ(shape.fillColor().alpha(), 255) << look;
    }
}

} // namespace velmo::test
