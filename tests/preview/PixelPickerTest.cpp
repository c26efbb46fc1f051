/*
 * Checks the picker that magnifies the pixels under the pointer and reports the colour of one of
 * them. The fixture lays a small picture with a known scale in the widget, and the tests drive it
 * by pointAt(), wheel events, moveBy() and pick(). Results come back on two ways: the state it
 * exposes, such as pixel() and spanIndex(), and its two signals, which the fixture counts or
 * collects. A pixel is the one under the pointer plus any nudge, and the next pointAt() drops the
 * nudge. What is painted is checked by rendering the widget into a transparent image and looking
 * at single points.
 */
#include "preview/PixelPicker.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

    // A picker of 400 x 300 points over a 100 x 50 picture: the picture fills 400 x 200 between letterbox
    // bands of 50 points above and below it, 4 points per image pixel.
    class PixelPickerTest : public ::testing::Test {
    protected:
        // The red row and column mark the picture's top and left border, so a colour taken there
        // differs from the blue of the rest, 0x1478C8. The 100 x 50 picture is scaled by 4, the
        // lesser of 400 / 100 and 300 / 50, which leaves the 50 point bands above and below.
        PixelPickerTest()
        {
            picture = QImage(100, 50, QImage::Format_RGB32);
            picture.fill(qRgb(20, 120, 200));
            for (int y = 0; y < 50; ++y)
                for (int x = 0; x < 100; ++x)
                    if (x == 0 || y == 0)
                        picture.setPixel(x, y, qRgb(255, 0, 0)); // a red top row and left column
            picker.resize(400, 300);
            picker.setImage(picture);
            QObject::connect(&picker, &PixelPicker::missed, &picker, [this] { ++beeps; });
            QObject::connect(&picker, &PixelPicker::picked, &picker, [this](quint32 colour) { picks.append(colour); });
        }

        // Renders the widget without its window background onto a transparent image. A pixel with
        // any alpha was therefore painted by the picker itself.
        QImage render()
        {
            QImage shot(picker.size(), QImage::Format_ARGB32_Premultiplied);
            shot.fill(Qt::transparent);
            picker.render(&shot, {}, {}, QWidget::DrawChildren);
            return shot;
        }

        // Sends one wheel event at the middle of the widget, handled before the call returns.
        void wheel(QPoint pixel, QPoint angle)
        {
            QWheelEvent event(QPointF(200, 150), picker.mapToGlobal(QPointF(200, 150)), pixel, angle, Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&picker, &event);
        }

        QImage picture;
        PixelPicker picker;
        int beeps = 0;
        QList<quint32> picks;
    };

    TEST_F(PixelPickerTest, PixelUnderThePointer)
    {
        EXPECT_EQ(picker.imageRect(), QRectF(0, 50, 400, 200));
        struct Case {
            const char* name;
            QPointF at;
            std::optional<QPoint> pixel;
        };
        // A cell is found by taking off the band, dividing by 4 and rounding down: at (7.9, 57.9)
        // both axes give 7.9 / 4 = 1.975, so pixel (1, 1). The right and bottom edges are
        // excluded, since x = 400 would give column 100 and y = 250 row 50, one past the last.
        const QList<Case> cases {
            { "top-left corner", { 0, 50 }, QPoint(0, 0) },
            { "inside a cell", { 7.9, 57.9 }, QPoint(1, 1) },
            { "last pixel", { 399.9, 249.9 }, QPoint(99, 49) },
            { "the right edge is outside", { 400, 100 }, std::nullopt },
            { "the bottom edge is outside", { 100, 250 }, std::nullopt },
            { "letterbox band above", { 200, 20 }, std::nullopt },
            { "letterbox band below", { 200, 280 }, std::nullopt },
        };
        for (const Case& c : cases) {
            picker.pointAt(c.at);
            EXPECT_EQ(picker.pixel(), c.pixel) << c.name;
            // The system cursor is hidden exactly while there is a pixel to magnify, and comes
            // back over the bands.
            EXPECT_EQ(picker.cursorHidden(), c.pixel.has_value()) << c.name;
        }
    }

    TEST_F(PixelPickerTest, LetterboxShowsNoLoupeAndBeeps)
    {
        picker.pointAt({ 200, 20 });
        const QImage shot = render();
        int drawn = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                drawn += qAlpha(shot.pixel(x, y)) != 0;
        EXPECT_EQ(drawn, 0);
        picker.pick();
        EXPECT_EQ(beeps, 1);
        EXPECT_TRUE(picks.isEmpty());

        // A click over the picture takes the colour under it.
        QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(2, 52));
        // The click at (2, 52) falls into pixel (0, 0), which is red. The colour arrives without
        // an alpha part.
        EXPECT_EQ(picks, QList<quint32> { 0xFF0000 });
        picker.pointAt({ 200, 150 });
        picker.pick();
        EXPECT_EQ(picks.last(), 0x1478C8u);
        EXPECT_EQ(beeps, 1);

        // Without a picture nothing can be taken.
        picker.setImage(QImage());
        picker.pick();
        EXPECT_EQ(beeps, 2);
        // A QImage of size 0 x 0 is null as well, so this must give an empty rectangle and a miss,
        // not a division by zero.
        picker.setImage(QImage(0, 0, QImage::Format_RGB32));
        EXPECT_EQ(picker.imageRect(), QRectF());
        picker.pick();
        EXPECT_EQ(beeps, 3);
    }

    TEST_F(PixelPickerTest, WheelZoomsOneStepAtATimeWithinTheSpans)
    {
        EXPECT_EQ(picker.spanIndex(), 2);
        // Mouse lines: positive shows fewer pixels, stopping at 7.
        for (int i = 0; i < 4; ++i)
            wheel({}, { 0, 120 });
        // The index starts at 2 and reaches 0 after two lines; the other two change nothing. Index
        // 0 is the smallest span, the strongest zoom.
        EXPECT_EQ(PixelPicker::spans[std::size_t(picker.spanIndex())], 7);
        // A large delta still moves one step.
        wheel({}, { 0, -1200 });
        EXPECT_EQ(picker.spanIndex(), 1);
        for (int i = 0; i < 8; ++i)
            wheel({}, { 0, -120 });
        // Four of the eight lines lead from index 1 to the last, 5; the rest are ignored.
        EXPECT_EQ(PixelPicker::spans[std::size_t(picker.spanIndex())], 31);

        // Trackpad deltas of 5 gather 0.5 each: the second event steps.
        wheel({ 0, 5 }, { 0, 15 });
        EXPECT_EQ(picker.spanIndex(), 5);
        wheel({ 0, 5 }, { 0, 15 });
        // Two halves make a full step, so the index goes from 5 to 4. The first event alone left
        // it at 5, which shows the fraction is kept between events.
        EXPECT_EQ(picker.spanIndex(), 4);
    }

    TEST_F(PixelPickerTest, GridUnlessThirtyOnePixelsAcross)
    {
        // The loupe sits above right of a pointer near the bottom: its centre is 69.3 points away on each axis.
        const QPointF pointer(100, 150);
        // The loupe's centre is 98 points from the pointer along the diagonal, so 98 / √2 = 69.3
        // on each axis.
        const qreal diagonal = 98 / std::sqrt(2.0);
        const QPointF centre(pointer.x() + diagonal, pointer.y() - diagonal);
        // Zooms to the wanted span and counts the points of one row that aren't the picture's
        // blue. The index stops at both ends, so a target outside 0 to 5 would never end the
        // loops. The pointer is over pixel (25, 25), and 31 pixels across reach from 10 to 40,
        // clear of the red border. A count of 0 also proves that the loupe covers the row, since
        // unpainted points would differ.
        const auto gridCrossings = [&](int spanIndex) {
            while (picker.spanIndex() > spanIndex)
                wheel({}, { 0, 120 });
            while (picker.spanIndex() < spanIndex)
                wheel({}, { 0, -120 });
            picker.pointAt(pointer);
            const QImage shot = render();
            // A row 30 points above the centre cell, inside the flat blue of the picture.
            const int y = int(centre.y() - 30);
            int off = 0;
            for (int x = int(centre.x() - 50); x < int(centre.x() + 50); ++x)
                off += shot.pixel(x, y) != qRgb(20, 120, 200);
            return off;
        };
        EXPECT_EQ(gridCrossings(5), 0) << "31 pixels: no grid";
        EXPECT_GT(gridCrossings(4), 0) << "21 pixels: grid";
        EXPECT_GT(gridCrossings(0), 0) << "7 pixels: grid";
    }

    TEST_F(PixelPickerTest, NudgesStopAtTheBorderAndEndWithTheNextMove)
    {
        picker.moveBy(1, 0);
        EXPECT_EQ(picker.nudge(), QPoint()) << "no pointer: nothing";
        picker.pointAt({ 6, 54 }); // pixel (1, 1)
        for (int i = 0; i < 5; ++i)
            picker.moveBy(-1, 0);
        // Five steps left from column 1 stop at 0. The surplus isn't stored, or the step right
        // that follows would still end at column 0.
        EXPECT_EQ(picker.pixel(), QPoint(0, 1));
        picker.moveBy(1, 0);
        EXPECT_EQ(picker.pixel(), QPoint(1, 1)) << "one step back in, not five";
        for (int i = 0; i < 5; ++i)
            picker.moveBy(0, -1);
        EXPECT_EQ(picker.pixel(), QPoint(1, 0));
        picker.pointAt({ 398, 248 });
        EXPECT_EQ(picker.nudge(), QPoint()) << "a move starts again from the pixel under the pointer";
        picker.moveBy(1, 1);
        // The pointer is over (99, 49), the last pixel, so a nudge right and down has nowhere to
        // go.
        EXPECT_EQ(picker.pixel(), QPoint(99, 49));
        picker.pick();
        EXPECT_EQ(picks, QList<quint32> { 0x1478C8 });
    }

    TEST_F(PixelPickerTest, RedrawsOnlyTheLoupeSquare)
    {
        EXPECT_NEAR(PixelPicker::magnifierReach(), 213.296, 0.001);
        picker.pointAt({ 120, 140 });
        ASSERT_TRUE(picker.drawnArea());
        const QRectF area = *picker.drawnArea();
        // The area is a square reaching 213.296 points each way from the pointer, so twice that
        // wide. Being centred on the pointer, it covers the loupe whichever side it turns to.
        EXPECT_NEAR(area.width(), 426.593, 0.001);
        EXPECT_NEAR(area.center().x(), 120, 1e-9);
        EXPECT_NEAR(area.center().y(), 140, 1e-9);
        picker.reset();
        EXPECT_FALSE(picker.drawnArea());
        EXPECT_FALSE(picker.pointer());
        EXPECT_FALSE(picker.cursorHidden());
    }

    TEST_F(PixelPickerTest, LoupeTurnsAwayFromTheEdges)
    {
        // Near the right and bottom edges the loupe goes left and above: its pixels appear there.
        const auto loupeDrawnAt = [&](QPointF at, QPointF probe) {
            picker.pointAt(at);
            return qAlpha(render().pixel(probe.toPoint())) == 255;
        };
        const qreal d = 98 / std::sqrt(2.0);
        EXPECT_TRUE(loupeDrawnAt({ 60, 60 }, { 60 + d, 60 + d })) << "right and below";
        // To the right the centre would be at 390 + 69.3, outside the 400 point width, so the
        // loupe has to go to 320.7.
        EXPECT_TRUE(loupeDrawnAt({ 390, 60 }, { 390 - d, 60 + d })) << "left near the right edge";
        EXPECT_TRUE(loupeDrawnAt({ 60, 240 }, { 60 + d, 240 - d })) << "above near the bottom edge";
    }

} // namespace
} // namespace velmo::test
