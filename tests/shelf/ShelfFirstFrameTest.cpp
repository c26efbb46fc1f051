// The first painted frame after a show request, on a translucent window like the shelf's: reported once per
// show, never for repaints of a window already on screen nor for a show nobody asked to time.
#include "shelf/ShelfFirstFrame.h"
#include "support/ShotChecks.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmo {
namespace {

    // Counts the paints a window receives: the marker that a frame was drawn.
    class ShelfFirstFramePaints final : public QObject {
    public:
        int count = 0;

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            return false;
        }
    };

    class ShelfFirstFrameTest : public ::testing::Test {
    protected:
        ShelfFirstFrameTest()
        {
            window.setAttribute(Qt::WA_TranslucentBackground);
            window.resize(400, 120);
            child.setGeometry(10, 10, 100, 50);
            window.installEventFilter(&paints);
        }
        // Shows the window and lets its frames be painted and reported.
        void showAndSettle()
        {
            const int before = paints.count;
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            settleAfterPaint(before);
        }
        // Waits for a paint after `before` paints, then for what it queued (a report comes a turn later).
        void settleAfterPaint(int before)
        {
            ASSERT_TRUE(QTest::qWaitFor([&] { return paints.count > before; }, 5000));
            ASSERT_TRUE(test::waitPastPostedEvents());
        }

        QWidget window;
        QWidget child { &window };
        ShelfFirstFramePaints paints;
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
        const int shown = paints.count;
        window.update();
        child.update();
        window.repaint();
        window.update();
        settleAfterPaint(shown + 1); // the repaint and the update after it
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
        const int shown = paints.count;
        window.update();
        settleAfterPaint(shown);
        EXPECT_EQ(painted.count(), 0);

        // A request while hidden that never showed waits for the next show's frame.
        window.hide();
        frames.arm();
        ASSERT_TRUE(test::waitPastPostedEvents());
        frames.arm();
        showAndSettle();
        EXPECT_EQ(painted.count(), 1);
    }

} // namespace
} // namespace velmo
