/*
 * Follows a ring's sheen and glint as they turn on a hand-advanced clock. A ring needs a host in a
 * window and a call to fit() before it turns. Two kinds of standstill are kept apart: paused
 * depends on the host's window being in front, while at rest means that the ring has finished its
 * turn and waits for fit() or its window's return. The frame count proves a standstill, as it must
 * not grow while time passes.
 */
#include "support/ThemeFixture.h"

#include "support/FakeScheduler.h"
#include "theme/MetalRing.h"
#include "theme/ThemeClock.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

using namespace velmo;
using namespace velmo::test;
using namespace std::chrono_literals;

namespace {

class Ring : public ThemeFixture {
protected:
    void SetUp() override
    {
        ThemeFixture::SetUp();
        // In place before a test makes its ring, so the ring's frames come from the fake clock.
        ThemeClock::set(&m_clock);
    }
    void TearDown() override
    {
        // Taken back before m_clock is destroyed along with the fixture.
        ThemeClock::set(nullptr);
        ThemeFixture::TearDown();
    }
    // A shown, active window holding the ring's host.
    void showActive(QWidget& window)
    {
        window.resize(200, 100);
        window.show();
        window.activateWindow();
        // Activation arrives later from the window system, and a ring whose window is not active
        // yet would count as paused.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    FakeScheduler m_clock;
};

} // namespace

TEST_F(Ring, GeometryFollowsFit)
{
    MetalRing ring(MetalRing::Finish::Silver, Qt::white);
    ring.fit(QSizeF(120, 40), 14, 0.75);
    EXPECT_DOUBLE_EQ(ring.sheenLineWidth(), 1.5);
    EXPECT_DOUBLE_EQ(ring.glintLineWidth(), 2.25);
    // The path lies 1 inside each edge, so 120 by 40 becomes 118 by 38, and the corner radius
    // shrinks by the same 1.
    EXPECT_DOUBLE_EQ(ring.cornerRadius(), 13);
    EXPECT_EQ(ring.path().boundingRect(), QRectF(1, 1, 118, 38));
    // Zero size: nothing to draw, nothing breaks.
    ring.fit(QSizeF(0, 0), 14, 1);
    EXPECT_TRUE(ring.path().isEmpty());
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    ring.paint(p);
}

TEST_F(Ring, Finishes)
{
    const auto silver = MetalRing::stops(MetalRing::Finish::Silver);
    const auto steel = MetalRing::stops(MetalRing::Finish::Steel);
    // Asserted, not just expected, because the checks below index into both lists.
    ASSERT_EQ(silver.size(), 10);
    ASSERT_EQ(steel.size(), 10);
    EXPECT_EQ(silver.first(), silver.last()); // no seam
    EXPECT_EQ(silver[1], QColor(0xE8, 0xEB, 0xF1));
    EXPECT_EQ(steel[0], QColor(0x4A, 0x50, 0x5C));
    EXPECT_EQ(steel[5], QColor(Qt::white));
    EXPECT_DOUBLE_EQ(MetalRing::glowOpacity(MetalRing::Finish::Silver), 1.0);
    EXPECT_DOUBLE_EQ(MetalRing::glowOpacity(MetalRing::Finish::Steel), 0.9);
}

TEST_F(Ring, TurnsAtItsPeriodsWhileItsWindowIsInFront)
{
    // Declared before the ring, so the host outlives it.
    QWidget window;
    showActive(window);
    MetalRing ring(MetalRing::Finish::Silver, Qt::white);
    ring.setHost(&window);
    ring.fit(QSizeF(200, 100), 14, 1);
    EXPECT_FALSE(ring.paused());
    // A full turn of the sheen takes 8.8 s and one of the glint 5.5 s, so the glint is at -0.4 *
    // 360 = -144 degrees.
    m_clock.advance(2200ms); // a quarter of the sheen's turn
    EXPECT_NEAR(ring.sheenAngle(), 90, 0.5);
    EXPECT_NEAR(ring.glintAngle(), -144, 0.5); // 2.2 / 5.5 of a turn the other way
    const quint64 frames = ring.frames();
    // The whole-number division leaves out a frame that has begun but is not due yet.
    EXPECT_EQ(frames, quint64(2200 / MetalRing::kFrameMs));
    // Fitting again with the same size keeps turning without a jump.
    ring.fit(QSizeF(200, 100), 14, 1);
    EXPECT_NEAR(ring.sheenAngle(), 90, 0.5);
}

TEST_F(Ring, FreezesWhileItsWindowIsNotInFrontAndContinuesFromTheSameAngle)
{
    QWidget window;
    QWidget other;
    showActive(window);
    MetalRing ring(MetalRing::Finish::Silver, Qt::white);
    ring.setHost(&window);
    ring.fit(QSizeF(200, 100), 14, 1);
    m_clock.advance(1000ms);
    const qreal angle = ring.sheenAngle();

    showActive(other); // our window is no longer in front
    EXPECT_TRUE(ring.paused());
    const quint64 frames = ring.frames();
    // Time spent paused must not count: at full speed these 5 s would have carried the sheen on by
    // about 205 degrees.
    m_clock.advance(5000ms);
    EXPECT_EQ(ring.frames(), frames) << "no frames while paused";
    EXPECT_NEAR(ring.sheenAngle(), angle, 0.5);

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_FALSE(ring.paused());
    EXPECT_NEAR(ring.sheenAngle(), angle, 0.5);
    // 880 ms is a tenth of the sheen's turn, so 36 degrees.
    m_clock.advance(880ms);
    EXPECT_NEAR(ring.sheenAngle(), angle + 36, 0.5);

    // A hidden window pauses the ring just as one behind another does.
    window.hide();
    EXPECT_TRUE(ring.paused());
    const quint64 hiddenFrames = ring.frames();
    m_clock.advance(10s);
    EXPECT_EQ(ring.frames(), hiddenFrames);
}

TEST_F(Ring, KeepsTurningWhileAPanelIsInFront)
{
    QWidget window;
    showActive(window);
    MetalRing ring(MetalRing::Finish::Silver, Qt::white);
    ring.setHost(&window);
    ring.fit(QSizeF(200, 100), 14, 1);
    // A Qt::Tool window does not count as taking the front, although it becomes the active one;
    // the plain window in the test above does.
    QWidget panel(nullptr, Qt::Tool);
    showActive(panel);
    EXPECT_FALSE(ring.paused());
}

TEST_F(Ring, ComesToRestAfterOneTurnAndTurnsAgainWhenWokenFromTheSameAngle)
{
    QWidget window;
    QWidget other;
    showActive(window);
    MetalRing ring(MetalRing::Finish::Silver, Qt::white);
    ring.setHost(&window);
    ring.fit(QSizeF(200, 100), 14, 1);
    // The extra second goes past the end of the turn, so the ring must have stopped by itself,
    // with its window still in front.
    m_clock.advance(MetalRing::kTurnFor + 1s);
    EXPECT_TRUE(ring.atRest());
    EXPECT_FALSE(ring.paused());
    const quint64 frames = ring.frames();
    const qreal angle = ring.sheenAngle();
    EXPECT_NEAR(angle, 0, 1.0) << "one whole turn of the sheen";
    EXPECT_EQ(m_clock.pendingCount(), 0u) << "a ring at rest asks for no frames";
    m_clock.advance(20s);
    EXPECT_EQ(ring.frames(), frames);
    EXPECT_EQ(ring.sheenAngle(), angle);

    // Fitted again (its card got the focus again), it turns on from where it rests.
    ring.fit(QSizeF(200, 100), 14, 1);
    EXPECT_FALSE(ring.atRest());
    EXPECT_NEAR(ring.sheenAngle(), angle, 0.5);
    m_clock.advance(880ms);
    EXPECT_NEAR(ring.sheenAngle(), angle + 36, 0.5);
    // 880 ms of the new turn are already over, so another kTurnFor is enough to pass its end.
    m_clock.advance(MetalRing::kTurnFor);
    EXPECT_TRUE(ring.atRest());

    // Its window coming back to the front wakes it as well.
    showActive(other);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_FALSE(ring.atRest());
    const quint64 woken = ring.frames();
    m_clock.advance(1s);
    EXPECT_GT(ring.frames(), woken);
}

TEST_F(Ring, AHostOutsideAWindowIsPaused)
{
    // This widget is never shown, so it has no window in front; the second ring has no host at
    // all. Both are fitted, which alone does not start them.
    QWidget loose;
    MetalRing ring(MetalRing::Finish::Silver, Qt::white);
    ring.setHost(&loose);
    ring.fit(QSizeF(50, 20), 10, 1);
    EXPECT_TRUE(ring.paused());
    MetalRing hostless(MetalRing::Finish::Steel, Qt::white);
    hostless.fit(QSizeF(50, 20), 10, 1);
    EXPECT_TRUE(hostless.paused());
    m_clock.advance(1s);
    EXPECT_EQ(hostless.frames(), 0u);
}

TEST_F(Ring, RestsAtFixedAnglesUnderReduceMotion)
{
    QWidget window;
    showActive(window);
    // Set before the ring is fitted, so it goes straight to its fixed angles without drawing a
    // frame.
    m_desktop.setReduceMotion(true);
    MetalRing ring(MetalRing::Finish::Silver, Qt::white);
    ring.setHost(&window);
    ring.fit(QSizeF(200, 100), 14, 1);
    m_clock.advance(3s);
    EXPECT_EQ(ring.sheenAngle(), 36);
    EXPECT_EQ(ring.glintAngle(), -45);
    EXPECT_EQ(ring.frames(), 0u);

    // Turning Reduce Motion on while it turns brings it to rest at the next frame.
    m_desktop.setReduceMotion(false);
    // Starts the ring turning, so that there is a movement for the setting to stop.
    ring.fit(QSizeF(200, 100), 14, 1);
    m_clock.advance(1s);
    EXPECT_GT(ring.frames(), 0u);
    m_desktop.setReduceMotion(true);
    // Leaves time for the frame that notices the setting; the count is taken after it and must
    // then stay the same.
    m_clock.advance(100ms);
    const quint64 frames = ring.frames();
    m_clock.advance(1s);
    EXPECT_EQ(ring.frames(), frames);
    EXPECT_EQ(ring.sheenAngle(), 36);
}
