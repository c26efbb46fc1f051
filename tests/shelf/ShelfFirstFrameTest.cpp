// The first painted frame after a show request, on a translucent window like the shelf's: reported once per
// show, never for repaints of a window already on screen nor for a show nobody asked to time.
#include "shelf/ShelfFirstFrame.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmo {
namespace {

    class ShelfFirstFrameTest : public ::testing::Test {
    protected:
        ShelfFirstFrameTest()
        {
            window.setAttribute(Qt::WA_TranslucentBackground);
            window.resize(400, 120);
            child.setGeometry(10, 10, 100, 50);
        }
        // Shows the window and lets its frames be painted and reported.
        void showAndSettle()
        {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            QTest::qWait(50);
        }

        QWidget window;
        QWidget child { &window };
        ShelfFirstFrame frames { window };
        QSignalSpy painted { &frames, &ShelfFirstFrame::painted };
    };

    TEST_F(ShelfFirstFrameTest, EachRequestedShowReportsItsFirstFrameOnce)
    {
        frames.arm();
        showAndSettle();
        ASSERT_EQ(painted.count(), 1);
        EXPECT_GE(painted.at(0).at(0).toLongLong(), 0);
        EXPECT_FALSE(frames.armed());

        // Repaints of the shown window are no first frames.
        window.update();
        child.update();
        window.repaint();
        QTest::qWait(50);
        EXPECT_EQ(painted.count(), 1);

        // Hidden and asked for again: the next show is timed too.
        window.hide();
        frames.arm();
        showAndSettle();
        EXPECT_EQ(painted.count(), 2);
    }

    TEST_F(ShelfFirstFrameTest, AShowNobodyAskedToTimeReportsNothing)
    {
        showAndSettle();
        window.update();
        QTest::qWait(50);
        EXPECT_EQ(painted.count(), 0);

        // A request while hidden that never showed waits for the next show's frame.
        window.hide();
        frames.arm();
        QTest::qWait(30);
        frames.arm();
        showAndSettle();
        EXPECT_EQ(painted.count(), 1);
    }

} // namespace
} // namespace velmo
