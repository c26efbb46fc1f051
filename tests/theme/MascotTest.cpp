/*
 * Drives the mascot through its states and checks its pose, its accessible name and its way back
 * to rest. Two clocks are at work: the delay before a pose returns runs on the fake scheduler and
 * moves with advance(), while the pose animation runs in real time and is waited for with
 * settle(). Tests that expect no movement read the pose at once, without settling. The last test
 * plays the same states through the studio window's buttons.
 */
#include "support/ThemeFixture.h"

#include "support/FakeScheduler.h"
#include "theme/MascotStudio.h"
#include "theme/MascotView.h"
#include "theme/Motion.h"
#include "theme/ThemeClock.h"
#include "theme/VelmoButton.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

using namespace velmo;
using namespace velmo::test;
using namespace std::chrono_literals;

namespace {

class Mascot : public ThemeFixture {
protected:
    void SetUp() override
    {
        ThemeFixture::SetUp();
        // Set before the mascot exists, so that whatever it schedules lands on the fake clock.
        ThemeClock::set(&m_clock);
        m_window.resize(200, 200);
        m_mascot = new MascotView(&m_window);
        m_mascot->setGeometry(0, 0, 180, 180);
        QCursor::setPos(2000, 2000); // keep the pointer from nodding the mascot
        m_window.show();
        // A mascot outside a visible window goes straight to its rest, so the poses can be tested
        // only once the window is up.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        QCoreApplication::processEvents();
        // One second outlasts the longest return delay, 420 ms, so nothing that showing the window
        // set off reaches into the test.
        m_clock.advance(1s);
        m_mascot->reset();
    }
    void TearDown() override
    {
        // The clock belongs to this fixture and dies with it, so the global pointer must not keep
        // it.
        ThemeClock::set(nullptr);
        ThemeFixture::TearDown();
    }
    // Lets a pose animation (0.16 s on Qt's clock) finish.
    void settle()
    {
        // The limit of 2 s ends the wait for an animation that does not stop; the checks then fail
        // instead of the test hanging.
        QElapsedTimer t;
        t.start();
        while ((Motion::isAnimating(m_mascot, "chevronOffset") || Motion::isAnimating(m_mascot, "chevronScale"))
            && t.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Declared before the window, so it is destroyed after the window and the mascot in it.
    FakeScheduler m_clock;
    QWidget m_window;
    // Owned by m_window as its child; nothing here deletes it.
    MascotView* m_mascot = nullptr;
};

} // namespace

TEST_F(Mascot, StatesHaveTheirStoredStringsAndWords)
{
    QStringList stored;
    for (MascotState s : MascotStates::all) {
        stored << MascotStates::rawValue(s);
        EXPECT_EQ(MascotStates::fromRawValue(MascotStates::rawValue(s)), s);
    }
    // One joined string pins the spelling and the order of the states together.
    EXPECT_EQ(
        stored.join(QLatin1Char(',')), QStringLiteral("idle,blink,pressed,captured,copied,pasting,paused,attention"));
    // The lookup is case-sensitive, and an unknown or empty string gives no state rather than a
    // default one.
    EXPECT_FALSE(MascotStates::fromRawValue(QStringLiteral("Idle")));
    EXPECT_FALSE(MascotStates::fromRawValue(QString()));
}

TEST_F(Mascot, PosesAndReturnDelays)
{
    struct Case {
        MascotState state;
        qreal offset, scale;
        int returnMs;
        const char* words;
    };
    // Every state here goes back to idle by itself, even idle, which still holds a return for 130
    // ms.
    const Case cases[] = { { MascotState::captured, 36, 1, 420, "Saved to history" },
        { MascotState::pasting, -36, 1, 420, "Paste requested" }, { MascotState::blink, 12, 1, 130, "Ready" },
        { MascotState::pressed, 0, 0.96, 420, "Pressed" }, { MascotState::copied, 0, 1, 420, "Clipboard ready" },
        { MascotState::idle, 0, 1, 130, "Ready" } };
    for (const auto& c : cases) {
        m_mascot->respond(c.state);
        // The fake clock stands still during this wait, so the return cannot come due in the
        // middle of it.
        settle();
        EXPECT_DOUBLE_EQ(m_mascot->chevronOffset(), c.offset) << MascotStates::rawValue(c.state).toStdString();
        EXPECT_DOUBLE_EQ(m_mascot->chevronScale(), c.scale);
        EXPECT_EQ(m_mascot->accessibleName(), QStringLiteral("Velmo · ") + QString::fromUtf8(c.words));
        // Checks the delay from both sides: for 420 ms the return is still pending at 419 and gone
        // at 420.
        m_clock.advance(std::chrono::milliseconds(c.returnMs - 1));
        EXPECT_TRUE(m_mascot->returnPending());
        m_clock.advance(1ms);
        EXPECT_FALSE(m_mascot->returnPending());
        settle();
        EXPECT_EQ(m_mascot->state(), MascotState::idle);
        EXPECT_DOUBLE_EQ(m_mascot->chevronOffset(), 0);
        EXPECT_EQ(m_mascot->accessibleName(), QStringLiteral("Velmo · Ready"));
    }
}

// The first return is due at 420 ms. The second respond comes at 100 ms and moves it to 520, so
// the state is still pasting at 420 and idle at 520.
TEST_F(Mascot, ANewerRespondCancelsThePendingReturn)
{
    m_mascot->respond(MascotState::captured);
    m_clock.advance(100ms);
    m_mascot->respond(MascotState::pasting);
    m_clock.advance(320ms); // the first one's return would be due now
    EXPECT_EQ(m_mascot->state(), MascotState::pasting);
    m_clock.advance(100ms);
    EXPECT_EQ(m_mascot->state(), MascotState::idle);
}

TEST_F(Mascot, OutsideAVisibleWindowItShowsItsRestAtOnce)
{
    m_mascot->setRestingState(MascotState::paused);
    // With the window hidden, a response is dropped in favour of the resting state, paused here
    // rather than idle, and leaves no return behind.
    m_window.hide();
    m_mascot->respond(MascotState::captured);
    EXPECT_EQ(m_mascot->state(), MascotState::paused);
    EXPECT_FALSE(m_mascot->returnPending());
    EXPECT_DOUBLE_EQ(m_mascot->chevronOffset(), 0);
}

TEST_F(Mascot, ReduceMotionMovesNothingButTheLabelFollows)
{
    m_desktop.setReduceMotion(true);
    m_mascot->respond(MascotState::captured);
    EXPECT_DOUBLE_EQ(m_mascot->chevronOffset(), 0);
    EXPECT_EQ(m_mascot->accessibleName(), QStringLiteral("Velmo · Saved to history"));
    // The desktop's setting is switched off first, so the still pose below can come only from the
    // view's own preview switch.
    m_desktop.setReduceMotion(false);
    m_mascot->setReduceMotionForPreview(true);
    m_mascot->respond(MascotState::pressed);
    EXPECT_DOUBLE_EQ(m_mascot->chevronScale(), 1);
}

TEST_F(Mascot, HoverNodsOnlyWhenResting)
{
    // The enter event is made by hand because SetUp moved the real pointer away. The nod is the
    // blink state, which an idle mascot takes on and a paused one refuses.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    m_mascot->setRestingState(MascotState::paused);
    m_mascot->reset();
    QCoreApplication::sendEvent(m_mascot, &enter);
    EXPECT_EQ(m_mascot->state(), MascotState::paused);
    m_mascot->setRestingState(MascotState::idle);
    QCoreApplication::sendEvent(m_mascot, &enter);
    EXPECT_EQ(m_mascot->state(), MascotState::blink);
}

TEST_F(Mascot, PressReleasedOutsideIsNotAPress)
{
    int presses = 0;
    QObject::connect(m_mascot, &MascotView::pressed, m_mascot, [&] { ++presses; });
    QTest::mousePress(m_mascot, Qt::LeftButton, {}, QPoint(90, 90));
    EXPECT_EQ(m_mascot->state(), MascotState::pressed);
    // The release falls outside the 180 by 180 widget, so no signal is sent. The state is idle
    // again without the clock moving, so this does not wait for the return delay.
    QTest::mouseRelease(m_mascot, Qt::LeftButton, {}, QPoint(400, 400));
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(m_mascot->state(), MascotState::idle);
    QTest::mouseClick(m_mascot, Qt::LeftButton, {}, QPoint(90, 90));
    EXPECT_EQ(presses, 1);
}

TEST_F(Mascot, ScalesAndCentresTheArtwork)
{
    m_mascot->resize(20, 20);
    EXPECT_DOUBLE_EQ(m_mascot->artworkScale(), 20.0 / 820);
    EXPECT_DOUBLE_EQ(m_mascot->artworkOrigin().x(), 0);
    // The width sets the scale and leaves nothing over at the sides. The artwork is then 734 * 20
    // / 820 = 17.9 high, and half of the remaining 2.1 puts it about 1.05 down.
    EXPECT_DOUBLE_EQ(m_mascot->artworkOrigin().y(), (20 - 734 * (20.0 / 820)) / 2);
    m_mascot->resize(0, 0);
    m_mascot->grab(); // nothing to draw, nothing breaks
    // Ink: black in the light look, white in dark and night.
    m_mascot->resize(100, 100);
    EXPECT_EQ(m_mascot->ink(), QColor(Qt::black));
    VelmoTheme::apply(QStringLiteral("night"));
    EXPECT_EQ(m_mascot->ink(), QColor(Qt::white));
    // The outlines cover the canvas: chevron from x 50 to 770, pocket down to y 734.
    EXPECT_NEAR(MascotView::chevronOutline().boundingRect().left(), 50, 1);
    EXPECT_NEAR(MascotView::pocketOutline().boundingRect().bottom(), 734, 1);
}

TEST_F(Mascot, StudioPlaysStatesAndRestingStates)
{
    MascotStudio studio;
    studio.show();
    EXPECT_EQ(studio.size(), QSize(620, 490));
    EXPECT_EQ(studio.windowTitle(), QStringLiteral("Meet Velmo"));
    EXPECT_EQ(studio.caption()->text(), QStringLiteral("Ready when you are."));
    ASSERT_NE(studio.button(QStringLiteral("Pause")), nullptr);
    // The buttons' frames, counted from the window's bottom edge in the layout they follow.
    EXPECT_EQ(studio.button(QStringLiteral("Hover"))->geometry(), QRect(54, 490 - 111 - 32, 116, 32));
    // Third column, second row: x is 54 + 264 = 318 and y is 389, against 347 for the first row.
    EXPECT_EQ(studio.button(QStringLiteral("Attention"))->geometry(), QRect(54 + 132 * 2, 490 - 69 - 32, 116, 32));

    studio.button(QStringLiteral("Pause"))->click();
    EXPECT_EQ(studio.mascot()->restingState(), MascotState::paused);
    EXPECT_EQ(studio.mascot()->state(), MascotState::paused);
    EXPECT_EQ(studio.caption()->text(), QStringLiteral("History is paused."));
    // Hover also sets the rest back to idle; a mascot still resting at paused would not nod.
    studio.button(QStringLiteral("Hover"))->click();
    EXPECT_EQ(studio.mascot()->restingState(), MascotState::idle);
    EXPECT_EQ(studio.mascot()->state(), MascotState::blink);

    studio.reduceMotion()->setChecked(true);
    studio.button(QStringLiteral("Captured"))->click();
    EXPECT_FALSE(studio.caption()->text().isEmpty());
    EXPECT_NE(studio.caption()->text(), QStringLiteral("A small nod to acknowledge you."));
    EXPECT_DOUBLE_EQ(studio.mascot()->chevronOffset(), 0);

    // Paste leaves a return pending, and closing the window has to cancel it. The studio lives on
    // the stack, so it can still be read after close().
    studio.button(QStringLiteral("Paste"))->click();
    studio.close();
    EXPECT_EQ(studio.mascot()->state(), MascotState::idle);
    EXPECT_FALSE(studio.mascot()->returnPending());
}
