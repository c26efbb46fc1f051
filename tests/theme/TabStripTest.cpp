/*
 * Tests how TabStrip moves its selection indicator and hover pill, which tabs it drops when
 * narrow, and how its colours stand out. Delays run on a fake clock that the tests advance by
 * hand, while springs and fades play in real time and are waited for with QTRY_COMPARE. Hovering
 * is simulated by emitting the buttons' hoverChanged signal. Selections are animated only once the
 * window is showing, so tests that expect movement call show() first.
 */
#include "support/ThemeFixture.h"

#include "support/FakeScheduler.h"
#include "support/ShotChecks.h"
#include "theme/Colors.h"
#include "theme/Motion.h"
#include "theme/TabStrip.h"
#include "theme/ThemeClock.h"
#include "theme/VelmoButton.h"

#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

class TabStripTest : public ThemeFixture {
protected:
    void SetUp() override
    {
        ThemeFixture::SetUp();
        // The fake clock goes in before the strip is built and is taken out in TearDown, so no
        // test leaves ThemeClock pointing at a destroyed scheduler.
        ThemeClock::set(&clock);
        window.resize(600, 40);
        strip = new TabStrip(&window);
        strip->setGeometry(0, 0, 600, 32);
    }
    void TearDown() override
    {
        ThemeClock::set(nullptr);
        ThemeFixture::TearDown();
    }
    QList<VelmoButton*> make(const QStringList& titles)
    {
        QList<VelmoButton*> out;
        for (const QString& t : titles)
            out << new VelmoButton(t, std::nullopt, VelmoButton::Style::Tab);
        return out;
    }
    void show()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Declared before the window, so it is destroyed after it: the strip, a child of the window,
    // can still cancel its pending work while it goes.
    FakeScheduler clock;
    QWidget window;
    TabStrip* strip = nullptr;
};

} // namespace

TEST_F(TabStripTest, FirstSelectionFadesInInPlaceAndLaterOnesSpring)
{
    const auto tabs = make({ "All", "Text", "Images" });
    strip->setTabs(tabs, { 1000, 1000, 1000 });
    show();
    strip->select(tabs[0]);
    EXPECT_EQ(strip->indicatorRect(), QRectF(tabs[0]->geometry())); // placed without a spring
    EXPECT_FALSE(Motion::isAnimating(strip, "indicatorRect"));
    EXPECT_TRUE(Motion::isAnimating(strip, "indicatorOpacity"));
    EXPECT_TRUE(tabs[0]->isSelected());

    // The fade must be over before the next selection, or the check for "no new fade" would see
    // this one still running.
    QTRY_COMPARE(strip->indicatorOpacity(), 1.0);
    strip->select(tabs[2]);
    EXPECT_TRUE(Motion::isAnimating(strip, "indicatorRect")); // springs across
    EXPECT_FALSE(Motion::isAnimating(strip, "indicatorOpacity")); // no new fade
    EXPECT_FALSE(tabs[0]->isSelected());
    EXPECT_TRUE(tabs[2]->isSelected());
    // Waiting for the spring to arrive lets the next step show that selecting the same tab starts
    // nothing.
    QTRY_COMPARE(strip->indicatorRect(), QRectF(tabs[2]->geometry()));

    // Again the same tab: nothing moves.
    strip->select(tabs[2]);
    EXPECT_FALSE(Motion::isAnimating(strip, "indicatorRect"));
    EXPECT_FALSE(Motion::isAnimating(strip, "indicatorOpacity"));

    strip->select(nullptr);
    EXPECT_TRUE(Motion::isAnimating(strip, "indicatorOpacity"));
    QTRY_COMPARE(strip->indicatorOpacity(), 0.0);
    for (auto* t : tabs)
        EXPECT_FALSE(t->isSelected());
    EXPECT_EQ(strip->current(), nullptr);
}

TEST_F(TabStripTest, ReduceMotionJumpsAndAHiddenWindowNeverSprings)
{
    const auto tabs = make({ "All", "Text" });
    strip->setTabs(tabs, { 1000, 1000 });
    strip->select(tabs[0]);
    // A second selection would spring in a visible window, which makes it the one that shows the
    // difference.
    strip->select(tabs[1]); // not in a visible window: placed at once
    EXPECT_EQ(strip->indicatorRect(), QRectF(tabs[1]->geometry()));
    EXPECT_FALSE(Motion::isAnimating(strip, "indicatorRect"));

    m_desktop.setReduceMotion(true);
    strip->select(nullptr);
    EXPECT_EQ(strip->indicatorOpacity(), 0.0);
    show();
    strip->select(tabs[0]);
    EXPECT_EQ(strip->indicatorRect(), QRectF(tabs[0]->geometry()));
    EXPECT_EQ(strip->indicatorOpacity(), 1.0);
    Q_EMIT tabs[1]->hoverChanged(true);
    EXPECT_EQ(strip->hoverOpacity(), 1.0);
    EXPECT_EQ(strip->hoverRect(), QRectF(tabs[1]->geometry()));
}

TEST_F(TabStripTest, PrioritiesPairWithButtonsAndNarrowStripsDropTheLowestFirst)
{
    show();
    auto tabs = make({ "All", "Text", "Extra" });
    // Three buttons but two priorities: only the pairs become tabs, and the button left over is
    // hidden.
    strip->setTabs(tabs, { 1000, 1000 });
    EXPECT_EQ(strip->tabs().size(), 2);
    EXPECT_TRUE(tabs[2]->isHidden());

    const QString longName = QStringLiteral("A pinboard with a very long name that never fits ").repeated(4);
    const QString rtl = QString::fromUtf8("לוח עבודה");
    auto more = make({ "All", "Text", longName, rtl });
    // The last two share priority 900, so the order of dropping cannot come from the priority
    // alone: the long title goes and the short one after it stays.
    strip->setTabs(more, { 1000, 1000, 900, 900 });
    // Room for the required tabs, the short pinboard and the button that offers the long one.
    const int need
        = more[0]->sizeHint().width() + more[1]->sizeHint().width() + 2 + 2 + more[3]->sizeHint().width() + 2 + 30;
    strip->resize(need, 32);
    EXPECT_FALSE(strip->isDetached(more[0]));
    EXPECT_FALSE(strip->isDetached(more[1]));
    EXPECT_TRUE(strip->isDetached(more[2])); // the long pinboard gives way
    EXPECT_FALSE(strip->isDetached(more[3]));
    for (auto* t : strip->tabs()) {
        if (!t->isHidden()) {
            EXPECT_LE(t->geometry().right(), strip->width()) << t->text().toStdString();
        }
    }

    EXPECT_EQ(strip->detachedTabs(), QList<VelmoButton*>({ more[2] }));
    EXPECT_FALSE(strip->overflowButton()->isHidden());
    EXPECT_LE(strip->overflowButton()->geometry().right(), strip->width());

    // A detached tab cannot hold the indicator: the button that offers it does.
    strip->select(more[2]);
    EXPECT_TRUE(strip->isDetached(more[2]));
    EXPECT_TRUE(strip->overflowButton()->isSelected());
    // Narrower than even the required tabs: they give way from the end, to the button that offers them.
    strip->resize(more[0]->sizeHint().width() + 2 + 30, 32);
    EXPECT_FALSE(strip->isDetached(more[0]));
    EXPECT_TRUE(strip->isDetached(more[1]));
    EXPECT_FALSE(strip->overflowButton()->isHidden());

    // Tabs replaced: a selected tab that is gone is forgotten.
    strip->resize(600, 32);
    strip->select(more[0]);
    strip->setTabs(make({ "Other" }), { 1000 });
    EXPECT_EQ(strip->current(), nullptr);
}

TEST_F(TabStripTest, HoverPillAppearsInPlaceSlidesBetweenTabsAndFadesAfterLeaving)
{
    const auto tabs = make({ "All", "Text", "Links" });
    strip->setTabs(tabs, { 1000, 1000, 1000 });
    show();
    Q_EMIT tabs[0]->hoverChanged(true);
    EXPECT_EQ(strip->hoverRect(), QRectF(tabs[0]->geometry())); // in place
    EXPECT_EQ(strip->hoverTarget(), tabs[0]);
    QTRY_COMPARE(strip->hoverOpacity(), 1.0);

    // Leaving and entering the next tab within the grace period slides the pill.
    Q_EMIT tabs[0]->hoverChanged(false);
    // Half of the 60 ms grace period, so the fade-out is still pending when the next tab is
    // entered.
    clock.advance(std::chrono::milliseconds(30));
    Q_EMIT tabs[1]->hoverChanged(true);
    EXPECT_TRUE(Motion::isAnimating(strip, "hoverRect"));
    // Now 130 ms after leaving the first tab, well past the moment when its fade-out would have
    // run.
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(strip->hoverTarget(), tabs[1]); // the cancelled fade-out never ran
    QTRY_COMPARE(strip->hoverRect(), QRectF(tabs[1]->geometry()));

    Q_EMIT tabs[1]->hoverChanged(false);
    // 59 ms and then 1 ms pin the grace period to exactly 60 ms. The target is cleared when the
    // fade starts, before the opacity reaches zero.
    clock.advance(std::chrono::milliseconds(59));
    EXPECT_EQ(strip->hoverTarget(), tabs[1]);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(strip->hoverTarget(), nullptr);
    QTRY_COMPARE(strip->hoverOpacity(), 0.0);
}

TEST_F(TabStripTest, IndicatorLooks)
{
    EXPECT_EQ(strip->indicatorFill(), Colors::velmoPaper());
    EXPECT_TRUE(strip->indicatorOutlined());
    EXPECT_EQ(strip->hoverFill(), QColor(0, 0, 0, 15));
    for (const char* look : { "dark", "night" }) {
        // The strip was built before this look was applied, so its colours must follow the current
        // look and not be fixed at construction.
        VelmoTheme::apply(QString::fromLatin1(look));
        EXPECT_FALSE(strip->indicatorOutlined()) << look;
        EXPECT_NE(strip->indicatorFill(), Colors::velmoPaper()) << look;
    }
}

// The chosen tab is seen against the shelf in every look (at least 3:1 at its edge, as a control's shape must
// be), and a hovered tab never stands out more than the chosen one. Measured on the pills' top edges, clear
// of the titles.
TEST_F(TabStripTest, TheChosenTabStandsOutFromTheShelfMoreThanAHoveredOne)
{
    // Both pills reach their final place and opacity at once, so the picture shows no
    // half-finished state.
    m_desktop.setReduceMotion(true);
    const auto tabs = make({ "All", "Text", "Links" });
    strip->setTabs(tabs, { 1000, 1000, 1000 });
    show();
    // The middle third of the pill's top two pixel rows, away from its ends: a pill at x 12, 60
    // wide, is measured from x 32 to 52.
    const auto edge
        = [](const QRectF& pill) { return QRectF(pill.left() + pill.width() / 3, pill.top(), pill.width() / 3, 2); };
    for (const char* look : kLooks) {
        SCOPED_TRACE(look);
        const QColor shelf = standOn(window, look, Colors::velmoShelfSolid());
        strip->select(tabs[0]);
        Q_EMIT tabs[2]->hoverChanged(true);
        ASSERT_EQ(strip->hoverOpacity(), 1.0);
        const QImage shot = window.grab().toImage();
        const double chosen = strongestContrast(shot, edge(strip->indicatorRect()), shelf);
        const double hovered = strongestContrast(shot, edge(strip->hoverRect()), shelf);
        EXPECT_GE(chosen, 3.0);
        EXPECT_GT(chosen, hovered);
        Q_EMIT tabs[2]->hoverChanged(false);
        // The full grace period passes, so the fade-out runs here and the next look starts with a
        // fresh hover.
        clock.advance(std::chrono::milliseconds(60));
    }
}

TEST_F(TabStripTest, FreedStripCancelsItsPendingFade)
{
    const auto tabs = make({ "All" });
    strip->setTabs(tabs, { 1000 });
    Q_EMIT tabs[0]->hoverChanged(true);
    Q_EMIT tabs[0]->hoverChanged(false);
    // Leaving the tab has queued one delayed fade. If it outlived the strip, its callback would
    // run on a deleted object.
    EXPECT_EQ(clock.pendingCount(), 1u);
    delete strip;
    strip = nullptr;
    EXPECT_EQ(clock.pendingCount(), 0u);
}
