/*
 * Drives the onboarding paste demonstration on a hand-advanced clock and checks its state apart
 * from its drawing. State such as pressed and pasted flips at exact milliseconds, so it is
 * compared right after at(); drawn values follow on springs in real time, so they are awaited with
 * QTRY_VERIFY. A test calls show() first, which stores the clock's reading as the zero point for
 * at(). Under Reduce Motion the finished message is expected with nothing scheduled.
 */
#include "onboarding/OnboardingSequenceDemo.h"
#include "support/FakeScheduler.h"
#include "support/ThemeFixture.h"

#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

    class OnboardingSequenceDemoFixture : public ThemeFixture {
    protected:
        void show()
        {
            demo = new OnboardingSequenceDemo(
                scheduler, { QStringLiteral("Hi Sam,"), QStringLiteral("Deck:") }, &window);
            demo->resize(demo->sizeHint());
            window.resize(demo->sizeHint());
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            start = scheduler.now();
        }
        // Takes a moment counted from start, not a step, and advances by what is left: with start
        // at 0 and the clock at 800, at(950) advances by 150. Moments must therefore rise within a
        // test.
        void at(int ms) { scheduler.advance(start + std::chrono::milliseconds(ms) - scheduler.now()); }

        // Declared before window so that it outlives the demo, which is deleted with the window.
        FakeScheduler scheduler;
        CanvasWidget window;
        OnboardingSequenceDemo* demo = nullptr;
        Scheduler::Duration start { 0 };
    };

    using OnboardingDemoRow = OnboardingSequenceDemo::QueueRow;

    TEST_F(OnboardingSequenceDemoFixture, ReduceMotionShowsTheFinishedMessageAndNothingMoves)
    {
        m_desktop.setReduceMotion(true);
        show();
        EXPECT_EQ(demo->pasted(), 3);
        EXPECT_TRUE(demo->queueRows().isEmpty());
        EXPECT_EQ(demo->messageLines(), (QStringList { QStringLiteral("Hi Sam,"), QStringLiteral("Deck:") }));
        EXPECT_TRUE(demo->messageShowsPicture());
        EXPECT_FALSE(demo->messageShowsCaret());
        EXPECT_FALSE(demo->pressed());
        EXPECT_EQ(demo->shownPasted(), 3.0); // drawn finished at once
        EXPECT_EQ(demo->keyDepth(), 0.0);
        EXPECT_EQ(scheduler.pendingCount(), 0u);
    }

    TEST_F(OnboardingSequenceDemoFixture, TheDrawingFollowsTheStateOnSprings)
    {
        show();
        at(800);
        ASSERT_TRUE(demo->pressed());
        EXPECT_LT(demo->keyDepth(), 0.5); // on its way down, not there at once
        QTRY_VERIFY(demo->keyDepth() > 0.9);
        at(950);
        ASSERT_EQ(demo->pasted(), 1);
        EXPECT_LT(demo->shownPasted(), 0.5);
        // The item must have come near 1 before the window is hidden; only then does the 0.0 after
        // the second show prove a reset.
        QTRY_VERIFY(std::abs(demo->shownPasted() - 1.0) < 0.01 && demo->keyDepth() < 0.01);
        // Hidden and shown again: the drawing starts over at once.
        window.hide();
        window.show();
        EXPECT_EQ(demo->shownPasted(), 0.0);
        EXPECT_EQ(demo->keyDepth(), 0.0);
    }

    TEST_F(OnboardingSequenceDemoFixture, OneCycleOnTheClockWithItsRowsAndOpacities)
    {
        show();
        // A row pairs an item's index with its opacity: 1.0 for the next to be pasted, 0.55 for
        // those behind it.
        EXPECT_EQ(demo->queueRows(), (QList<OnboardingDemoRow> { { 0, 1.0 }, { 1, 0.55 }, { 2, 0.55 } }));
        EXPECT_TRUE(demo->messageLines().isEmpty());
        EXPECT_TRUE(demo->messageShowsCaret());
        // Each paste: the keys down for 0.15 s, then the next item moves into the message.
        struct Moment {
            int ms;
            bool pressed;
            int pasted;
        };
        // The moments sit 1 ms either side of a change. Presses start at 800, 1850 and 2900; after
        // the third paste at 3050 the result rests until 5550, when the cycle restarts, so the
        // next press is at 5550 + 800 = 6350.
        const Moment moments[] = { { 799, false, 0 }, { 800, true, 0 }, { 949, true, 0 }, { 950, false, 1 },
            { 1850, true, 1 }, { 2000, false, 2 }, { 2900, true, 2 }, { 3050, false, 3 }, { 5549, false, 3 },
            { 5550, false, 0 }, { 6349, false, 0 }, { 6350, true, 0 }, { 6500, false, 1 } };
        for (const Moment& m : moments) {
            at(m.ms);
            EXPECT_EQ(demo->pressed(), m.pressed) << m.ms;
            EXPECT_EQ(demo->pasted(), m.pasted) << m.ms;
            if (m.ms == 2000) {
                EXPECT_EQ(demo->queueRows(), (QList<OnboardingDemoRow> { { 2, 1.0 } }));
                EXPECT_EQ(demo->messageLines(), (QStringList { QStringLiteral("Hi Sam,"), QStringLiteral("Deck:") }));
                EXPECT_TRUE(demo->messageShowsCaret());
            }
        }
        // Hidden mid-cycle: no further event.
        window.hide();
        const std::size_t ran = scheduler.ranCount();
        // From 6500 to 20000 is more than two cycles of 5550 ms, so a timer left running would
        // show.
        at(20000);
        EXPECT_EQ(scheduler.ranCount(), ran);
        EXPECT_EQ(scheduler.pendingCount(), 0u);
    }

    // The message window is a window of this desktop: its title bar carries no coloured buttons of another
    // platform, but window buttons in the text's ink at its right end.
    TEST_F(OnboardingSequenceDemoFixture, TheMessageWindowHasThisDesktopsTitleBar)
    {
        m_desktop.setReduceMotion(true);
        show();
        const QImage image = demo->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The grab is in device pixels while the layout is in points; at a ratio of 2, point 10 is
        // pixel 20.
        const qreal scale = image.width() / qreal(demo->width());
        const QRectF message(demo->width() - 200, (demo->height() - 150) / 2.0, 200, 150);
        const QRect bar = QRectF(message.left() + 8, message.top() + 10, message.width() - 16, 16)
                              .toAlignedRect()
                              .intersected(demo->rect());
        int saturated = 0;
        int markedLeft = 0;
        int markedRight = 0;
        // Sampled 4 points below the top, above the bar that starts at 10, to get the bare card as
        // reference.
        const QColor card = image.pixelColor(int((message.center().x()) * scale), int((message.top() + 4) * scale));
        for (int y = int(bar.top() * scale); y < int(bar.bottom() * scale); ++y) {
            for (int x = int(bar.left() * scale); x < int(bar.right() * scale); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Brightness counts too, because a nearly black pixel can have a high saturation
                // without looking coloured.
                if (c.hsvSaturationF() > 0.5 && c.valueF() > 0.5)
                    ++saturated;
                const bool marked = std::abs(c.lightnessF() - card.lightnessF()) > 0.15;
                if (marked)
                    ++(x < int(message.center().x() * scale) ? markedLeft : markedRight);
            }
        }
        EXPECT_EQ(saturated, 0) << "coloured window buttons";
        EXPECT_EQ(markedLeft, 0);
        EXPECT_GT(markedRight, 20) << "window buttons at the right";
    }

} // namespace
} // namespace velmo::test
