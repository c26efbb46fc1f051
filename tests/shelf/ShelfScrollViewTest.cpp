/*
 * Drives a strip's scroll view with made-up wheel events and a hand-moved clock, then checks where
 * its offset lands and whether a glide or an animation still runs. A notched wheel sets a glide's
 * target and later ticks carry the offset there, while pixel deltas move the offset within the
 * event itself. The tests share one fixture, and its clock decides what happens: advance lets due
 * ticks run, stall lets time pass without them. A test therefore places the strip with scrollTo,
 * sends events, moves the clock and only then reads the offset, the glide and the ticker.
 */
#include "shelf/strip/ShelfScrollView.h"

#include "StripTestSupport.h"
#include "support/FakeDesktopAppearance.h"
#include "theme/VelmoTheme.h"

#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>

namespace velmo {
namespace {

    using namespace std::chrono_literals;
    using test::sendWheel;

    // A 400 × 100 horizontal view over a 2000 px plain document (maximum offset 1600), shown offscreen.
    class ShelfScrollViewTest : public ::testing::Test {
    protected:
        // The desktop goes in before the view is built, so the view meets the fake settings from
        // the start. The window is the view's parent and deletes it, which is why TearDown does
        // not.
        void SetUp() override
        {
            VelmoTheme::setDesktop(&desktop);
            view = new ShelfScrollView(clock, &window);
            view->setGeometry(0, 0, 400, 100);
            document = new QWidget;
            document->resize(2000, 100);
            view->setDocument(document);
            QObject::connect(view, &ShelfScrollView::userScrolled, view, [this] { ++userScrolls; });
            window.resize(400, 100);
            window.show();
        }
        // The theme was given a pointer to a member of this fixture, so it has to let go of it
        // before the members are destroyed.
        void TearDown() override { VelmoTheme::setDesktop(nullptr); }

        // Lets the glide run until it ends (or 2 s pass).
        void settle()
        {
            // The bound keeps a glide that does not end from hanging the test; the caller's check
            // of the final offset fails instead.
            for (int i = 0; i < 200 && view->glide(); ++i)
                clock.advance(10ms);
        }

        // The order of these members matters: they are destroyed from the last to the first, so
        // the window and the view inside it are gone before the desktop and the clock they use.
        test::StallingClock clock;
        test::FakeDesktopAppearance desktop;
        QWidget window;
        ShelfScrollView* view = nullptr;
        QWidget* document = nullptr;
        int userScrolls = 0;
    };

    // A notch is worth 24 px whichever wheel axis it comes from. The table checks the target right
    // after the event, then the resting place after the glide.
    TEST_F(ShelfScrollViewTest, NotchedWheelGlidesOneStepAlongTheStripsAxis)
    {
        struct Case {
            const char* name;
            bool vertical;
            qreal start;
            QPointF notches; // (horizontal, vertical) wheel
            std::optional<qreal> target; // none: no glide starts
        };
        // A negative delta scrolls on and a positive one back, and a fraction counts in full: -0.3
        // from 100 gives 124, not 107.2. Targets are clamped, so a notch back at 0 still starts a
        // glide, with 0 as its target. With equal deltas the x of -1 wins and gives 124; the y of
        // 1 would give 76.
        const Case cases[] = {
            { "vertical wheel scrolls a horizontal strip", false, 100, { 0, -1 }, 124 },
            { "towards the start", false, 100, { 0, 1 }, 76 },
            { "fractional notch is a full step", false, 100, { 0, -0.3 }, 124 },
            { "fractional notch backwards", false, 100, { 0, 0.3 }, 76 },
            { "horizontal wheel scrolls a vertical strip", true, 100, { -1, 0 }, 124 },
            { "zero delta moves nothing", false, 100, { 0, 0 }, std::nullopt },
            { "at the start a notch back stays at 0", false, 0, { 0, 1 }, 0 },
            { "at the end a notch on stays at the end", false, 1600, { 0, -1 }, 1600 },
            { "equal deltas take x", false, 100, { -1, 1 }, 124 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            view->setVertical(c.vertical);
            // Both shapes leave the same 1600 px to scroll, 2000 - 400 sideways and 1700 - 100
            // downwards, so one table of offsets serves both axes.
            document->resize(c.vertical ? QSize(400, 1700) : QSize(2000, 100));
            if (c.vertical)
                view->resize(400, 100);
            view->scrollTo(c.start);
            ASSERT_EQ(view->offset(), c.start);
            EXPECT_TRUE(sendWheel(view, c.notches));
            // Even a zero delta is accepted by the view, as the check above demands; it just must
            // not leave a ticker running for nothing.
            if (!c.target) {
                EXPECT_FALSE(view->glide());
                EXPECT_FALSE(view->tickerRunning());
                continue;
            }
            ASSERT_TRUE(view->glide());
            EXPECT_EQ(view->glide()->target, *c.target);
            settle();
            EXPECT_EQ(view->offset(), *c.target);
            EXPECT_FALSE(view->tickerRunning());
        }
    }

    // A notch during a glide adds its 24 px to the glide's target. Added to the moving offset
    // instead, the second target would fall short of 148 by the distance still to go.
    TEST_F(ShelfScrollViewTest, QuickNotchesAccumulateOnTheTarget)
    {
        view->scrollTo(100);
        QList<qreal> targets;
        for (int i = 0; i < 3; ++i) {
            sendWheel(view, { 0, -1 });
            targets.append(view->glide()->target);
            clock.advance(20ms); // the strip moves on meanwhile
        }
        EXPECT_EQ(targets, (QList<qreal> { 124, 148, 172 }));
        // After 60 ms the strip is under way but not there yet, which shows that the targets above
        // ran ahead of the offset.
        EXPECT_GT(view->offset(), 100);
        EXPECT_LT(view->offset(), 172);
        settle();
        EXPECT_EQ(view->offset(), 172);
        EXPECT_GT(userScrolls, 3); // every glide step reports a user scroll
    }

    // Small deltas that follow closely are summed into notches. The first fraction already moves a
    // full step, and further ones are free until they add up to more than that notch.
    TEST_F(ShelfScrollViewTest, FineWheelMovesOneStepPerNotch)
    {
        struct Case {
            const char* name;
            QList<qreal> notches; // vertical deltas in notches, 10 ms apart
            qreal target;
        };
        // Six fifths make 1.2 notches: the first starts the step to 124, the next four use it up
        // and the sixth starts the step to 148. Eight eighths make exactly one notch and stay at
        // 124. After -0.5 the opposite 0.5 opens its own step and leads back from 124 to 100.
        const Case cases[] = {
            { "a notch in eighths", QList<qreal>(8, -0.125), 124 },
            { "two notches in eighths", QList<qreal>(16, -0.125), 148 },
            { "a notch in fifths and a bit", QList<qreal>(6, -0.2), 148 },
            { "a single fraction", { -0.3 }, 124 },
            { "direction change starts afresh", { -0.5, 0.5 }, 100 },
            { "whole notches are never absorbed", { -0.5, -1 }, 148 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            view->clearGlide();
            view->scrollTo(100);
            // Without this pause the first fraction could be counted into the previous case's
            // notch and move nothing.
            clock.advance(1s); // a new run
            for (qreal n : c.notches) {
                sendWheel(view, { 0, n });
                // Stalling keeps the strip in place while the deltas add up. The longest case
                // takes 160 ms, short of the 0.25 s after which a glide counts as stale.
                clock.stall(10ms);
            }
            // Reads where the strip will end up, whether or not a glide is still on its way there.
            EXPECT_EQ(view->glide() ? view->glide()->target : view->offset(), c.target);
        }
        // Fractions far apart are separate notches.
        view->clearGlide();
        view->scrollTo(100);
        clock.advance(1s);
        sendWheel(view, { 0, -0.3 });
        clock.advance(300ms);
        // Joined, the two would be 0.6 of one notch and stop at 124; the 300 ms between them makes
        // each a step of its own.
        sendWheel(view, { 0, -0.3 });
        settle();
        EXPECT_EQ(view->offset(), 148);
    }

    TEST_F(ShelfScrollViewTest, GlideEasesOverRealTimeAndLateFramesCountAsAFifthOfASecondAtMost)
    {
        view->scrollTo(100);
        sendWheel(view, { 0, -1 }); // 100 -> 124
        // A frame arrives 0.2 s late: it covers 1 - 1/e of the way.
        clock.stall(200ms);
        // Adds no time; it only lets the overdue tick run, so the step is measured over the
        // stalled 200 ms alone.
        clock.advance(0ms);
        // The exponent of -1 means that the late frame counts as 0.05 s, one time constant: 24 ×
        // 0.632 = 15.17. Taken in full, 200 ms would cover 1 - e^-4 of the way and land near
        // 123.56.
        EXPECT_NEAR(view->offset(), 100 + 24 * (1 - std::exp(-1.0)), 1e-6);
        EXPECT_NEAR(view->offset(), 115.17, 0.01);
        // The next frame, on time, covers 1 - e^(-dt / 0.05) of what is left.
        const qreal before = view->offset();
        const auto t0 = view->glide()->time;
        // Creeps on until the glide's time changes, so exactly one frame has run and its length
        // can be read off instead of assumed.
        while (view->glide() && view->glide()->time == t0)
            clock.advance(1ms);
        ASSERT_TRUE(view->glide());
        const double dt = double((view->glide()->time - t0).count()) / 1000.0;
        EXPECT_GT(dt, 0.004);
        // A frame of 0.05 s or more would be cut short like the late one, and the formula below
        // would no longer hold for the measured time.
        EXPECT_LT(dt, 0.05);
        EXPECT_NEAR(view->offset(), before + (124 - before) * (1 - std::exp(-dt / 0.05)), 1e-6);
        settle();
        EXPECT_EQ(view->offset(), 124);
    }

    // After too long a gap the view does not resume the old glide. It finishes it on the spot and
    // starts the next notch from there, so the offset changes within sendWheel, before a tick has
    // run.
    TEST_F(ShelfScrollViewTest, StaleGlideJumpsToItsTargetBeforeTheNextNotch)
    {
        view->scrollTo(100);
        sendWheel(view, { 0, -1 });
        clock.stall(300ms); // the ticker has not stepped for more than 0.25 s
        sendWheel(view, { 0, -1 });
        EXPECT_EQ(view->offset(), 124); // jumped to the old target at once
        ASSERT_TRUE(view->glide());
        // The new glide must start from the jumped-to offset; starting from 100 would throw the
        // strip back.
        EXPECT_EQ(view->glide()->position, 124);
        EXPECT_EQ(view->glide()->target, 148);
        settle();
        EXPECT_EQ(view->offset(), 148);
    }

    TEST_F(ShelfScrollViewTest, TrackpadGestureLocksItsAxisAfterSixPixels)
    {
        // Pixel deltas count against the offset: 5 px sideways takes 500 to 495. The start in the
        // middle leaves room both ways, so clamping cannot hide a wrong step.
        view->scrollTo(500);
        struct Step {
            QPoint pixels;
            Qt::ScrollPhase phase;
            qreal offset;
        };
        // 5 sideways and 1 down, then 2 sideways and 3 down: summed travel 7 × 4 locks x at the second
        // event, which still moves by its own dominant delta (3); after that only dx counts.
        const Step steps[] = {
            { { 0, 0 }, Qt::ScrollBegin, 500 },
            { { 5, 1 }, Qt::ScrollUpdate, 495 },
            { { 2, 3 }, Qt::ScrollUpdate, 492 },
            { { 0, 40 }, Qt::ScrollUpdate, 492 },
            { { -4, 60 }, Qt::ScrollUpdate, 496 },
            { { -2, 30 }, Qt::ScrollMomentum, 498 },
            { { 0, 0 }, Qt::ScrollEnd, 498 },
        };
        for (const Step& s : steps) {
            sendWheel(view, {}, s.pixels, s.phase);
            EXPECT_EQ(view->offset(), s.offset) << s.pixels.x() << "," << s.pixels.y();
        }
        // A new gesture decides again; equal travel locks to x.
        sendWheel(view, {}, {}, Qt::ScrollBegin);
        // Travel is summed without its sign: 3 and then -3 make 6 on both axes, and the tie locks
        // x. The offset goes to 495 and back to 498. Had the signs cancelled out, no lock would
        // stand and the -20 below would move the strip to 518.
        sendWheel(view, {}, { 3, 3 }, Qt::ScrollUpdate);
        sendWheel(view, {}, { -3, -3 }, Qt::ScrollUpdate);
        sendWheel(view, {}, { 0, -20 }, Qt::ScrollUpdate);
        EXPECT_EQ(view->offset(), 498);
        // A gesture that goes down first scrolls the horizontal strip by dy.
        sendWheel(view, {}, {}, Qt::ScrollBegin);
        // 8 px down passes the threshold in one event and locks y: 498 + 8 = 506. Of the next
        // event only the -2 counts, giving 508; its 30 sideways is dropped.
        sendWheel(view, {}, { 1, -8 }, Qt::ScrollUpdate);
        sendWheel(view, {}, { 30, -2 }, Qt::ScrollUpdate);
        EXPECT_EQ(view->offset(), 508);
    }

    // Without a begin or end event, a pause is what separates two gestures, so the clock has to
    // move between the events here.
    TEST_F(ShelfScrollViewTest, TrackpadWithoutPhasesLocksPerBurstOfEvents)
    {
        // The X server gives a trackpad's events no gesture phases: a burst of them is one gesture.
        view->scrollTo(500);
        const struct {
            QPoint pixels;
            qreal offset;
        } burst[] = { { { 5, 1 }, 495 }, { { 2, 3 }, 492 }, { { 0, 40 }, 492 }, { { -4, 60 }, 496 } };
        for (const auto& e : burst) {
            sendWheel(view, {}, e.pixels);
            EXPECT_EQ(view->offset(), e.offset);
            clock.advance(16ms);
        }
        clock.advance(300ms); // the fingers lifted: the next burst decides again
        // A fresh decision locks y and gives 496 + 8 = 504, then 506. With the old x lock still in
        // force the same two events would lead to 495 and 465.
        sendWheel(view, {}, { 1, -8 });
        clock.advance(16ms);
        sendWheel(view, {}, { 30, -2 });
        EXPECT_EQ(view->offset(), 506);
    }

    TEST_F(ShelfScrollViewTest, OtherMovementsEndTheGlide)
    {
        // A trackpad movement ends it at once.
        view->scrollTo(100);
        sendWheel(view, { 0, -1 });
        clock.advance(20ms);
        sendWheel(view, {}, { 0, 10 });
        EXPECT_FALSE(view->glide());
        EXPECT_FALSE(view->tickerRunning());
        // A programmatic scroll of a pixel or more ends it at the next tick, where the program put the strip.
        sendWheel(view, { 0, -1 });
        clock.advance(20ms);
        // The glide is not told of this. Its next tick finds the strip somewhere other than where
        // it left it and gives up, which is why the clock moves before the check.
        view->scrollTo(view->offset() + 30);
        // Read back because the glide had reached a fraction that the test does not work out.
        const qreal placed = view->offset();
        clock.advance(20ms);
        EXPECT_FALSE(view->glide());
        EXPECT_EQ(view->offset(), placed);
        // Hiding the view ends it too.
        sendWheel(view, { 0, -1 });
        view->hide();
        EXPECT_FALSE(view->glide());
        EXPECT_FALSE(view->tickerRunning());
    }

    TEST_F(ShelfScrollViewTest, ReduceMotionMovesANotchAtOnce)
    {
        // Switched on after the view was built, so the view has to ask for the setting when it
        // moves and not keep an early answer.
        desktop.setReduceMotion(true);
        view->scrollTo(100);
        sendWheel(view, { 0, -1 });
        EXPECT_EQ(view->offset(), 124);
        EXPECT_FALSE(view->glide());
        EXPECT_FALSE(view->tickerRunning());
        view->animateTo(400, 0.28);
        EXPECT_EQ(view->offset(), 400);
        EXPECT_FALSE(view->isAnimating());
    }

    TEST_F(ShelfScrollViewTest, ContentThatFitsOrAHiddenViewLetsTheWheelThrough)
    {
        struct Case {
            const char* name;
            std::function<void()> arrange;
        };
        const Case cases[] = {
            { "content fits", [&] { document->resize(300, 100); } },
            { "content exactly fits", [&] { document->resize(400, 100); } },
            { "view hidden", [&] { view->hide(); } },
            { "no document", [&] { view->setDocument(nullptr); } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Gives the case a new view and document. The lambdas read both pointers when called,
            // so they act on this pair; earlier views stay children of the window until it goes.
            SetUp();
            c.arrange();
            EXPECT_FALSE(view->acceptsWheel());
            // Left ignored, the event goes on to the parents (Qt's delivery of a real wheel event).
            EXPECT_FALSE(sendWheel(view, { 0, -1 }));
            EXPECT_FALSE(sendWheel(view, {}, { 0, -8 }));
            EXPECT_EQ(view->offset(), 0);
            EXPECT_FALSE(view->glide());
            // SetUp does not reset this count, so it also covers the cases before.
            EXPECT_EQ(userScrolls, 0);
        }
    }

    TEST_F(ShelfScrollViewTest, AnimatedScrollEasesToItsTargetAndAWheelStopsIt)
    {
        int scrolledSignals = 0;
        QObject::connect(view, &ShelfScrollView::scrolled, [&](qreal) { ++scrolledSignals; });
        view->animateTo(1000, 0.28);
        EXPECT_TRUE(view->isAnimating());
        EXPECT_EQ(view->targetOffset(), 1000);
        clock.advance(140ms);
        EXPECT_GT(view->offset(), 500); // the ease-out curve is well past half way at half time
        EXPECT_LT(view->offset(), 1000);
        // 340 ms have passed in total, beyond the 280 ms the animation was given.
        clock.advance(200ms);
        EXPECT_EQ(view->offset(), 1000);
        EXPECT_FALSE(view->isAnimating());
        EXPECT_FALSE(view->tickerRunning());
        EXPECT_EQ(userScrolls, 0); // the program's own scrolls are not the user's
        EXPECT_GT(scrolledSignals, 2);

        view->animateTo(0, 0.28);
        clock.advance(50ms);
        const qreal reached = view->offset();
        sendWheel(view, {}, { 0, -6 });
        EXPECT_FALSE(view->isAnimating());
        EXPECT_EQ(view->offset(), reached + 6);
        // Long enough for the stopped animation to have reached 0 if it were still alive behind
        // the wheel's movement.
        clock.advance(300ms);
        EXPECT_EQ(view->offset(), reached + 6);
    }

    TEST_F(ShelfScrollViewTest, EdgeFadeShowsOnlyWhereMoreContentLies)
    {
        struct Case {
            const char* name;
            int width;
            int documentWidth;
            qreal offset;
            bool leading;
            bool trailing;
            qreal fraction;
        };
        // A side fades when more than 1 px lies hidden there. Offset 1 shows no leading fade and
        // offset 2 does; 1599.5 leaves 0.5 px and no trailing fade, 1598.5 leaves 1.5 px and shows
        // one.
        const Case cases[] = {
            { "at the start", 400, 2000, 0, false, true, 0.07 },
            { "scrolled by one pixel", 400, 2000, 1, false, true, 0.07 },
            { "scrolled by two", 400, 2000, 2, true, true, 0.07 },
            { "content ends within a pixel", 400, 2000, 1599.5, true, false, 0.07 },
            { "content ends a pixel and a half on", 400, 2000, 1598.5, true, true, 0.07 },
            { "narrow strip fades 12 percent", 100, 500, 50, true, true, 0.12 },
        };
        view->setFadesEdges(true);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            view->resize(c.width, 100);
            document->resize(c.documentWidth, 100);
            // The sizes are set first because scrollTo clamps to the range they give.
            view->scrollTo(c.offset);
            ASSERT_TRUE(view->edgeFade());
            EXPECT_EQ(view->edgeFade()->leading, c.leading);
            EXPECT_EQ(view->edgeFade()->trailing, c.trailing);
            EXPECT_NEAR(view->edgeFade()->fraction, c.fraction, 1e-9);
        }
        view->setFadesEdges(false);
        EXPECT_FALSE(view->edgeFade());
    }

    TEST_F(ShelfScrollViewTest, BadOffsetsAreClamped)
    {
        // NaN fails every comparison, so an offset that let it through would break both checks
        // below.
        for (qreal bad : { -50.0, 1e9, std::nan(""), -std::numeric_limits<double>::infinity() }) {
            view->scrollTo(bad);
            EXPECT_GE(view->offset(), 0);
            EXPECT_LE(view->offset(), 1600);
        }
        view->scrollTo(1500);
        // The new maximum is 1000 - 400 = 600. The document sits at the negative offset, so its x
        // must follow in the same step.
        document->resize(1000, 100); // the document shrinks: the offset follows
        EXPECT_EQ(view->offset(), 600);
        EXPECT_EQ(document->x(), -600);
    }

} // namespace
} // namespace velmo
