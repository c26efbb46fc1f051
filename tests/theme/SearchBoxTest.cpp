/*
 * Checks a search box that switches between a round button and a full row with field, keycap and
 * filter button. Expanding shows the row at zero alpha and starts a fade after a delay; collapsing
 * hides it again and drops a fade still waiting to start. Two clocks are involved: the delay runs
 * on the fake clock that the test advances, the fade on Qt's own, which needs the event loop. The
 * box is created after the fake clock is installed and destroyed before it is removed.
 */
#include "support/ThemeFixture.h"

#include "support/FakeScheduler.h"
#include "theme/Colors.h"
#include "theme/Keycap.h"
#include "theme/KeycapView.h"
#include "theme/Motion.h"
#include "theme/SearchBox.h"
#include "theme/ThemeClock.h"
#include "theme/VelmoButton.h"
#include "theme/ViewAppearance.h"

#include <QGraphicsEffect>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cmath>

using namespace velmo;
using namespace velmo::test;

namespace {

class SearchBoxTest : public ThemeFixture {
protected:
    void SetUp() override
    {
        ThemeFixture::SetUp();
        ThemeClock::set(&clock);
        box = std::make_unique<SearchBox>();
        box->resize(240, 32);
        box->show();
    }
    void TearDown() override
    {
        box.reset();
        ThemeClock::set(nullptr);
        ThemeFixture::TearDown();
    }
    // These three carry the opacity effect that the fade animates, so the tests check them
    // together.
    QList<QWidget*> fadingParts() const { return { box->field(), box->key(), box->filterButton() }; }

    FakeScheduler clock;
    std::unique_ptr<SearchBox> box;
};

} // namespace

TEST_F(SearchBoxTest, CollapsedIsOnlyTheRoundButton)
{
    EXPECT_FALSE(box->isExpanded());
    // isHidden() reports the part's own flag whatever the state of its parents, so it shows the
    // box's choice even if the window is not visible.
    EXPECT_FALSE(box->activateButton()->isHidden());
    EXPECT_TRUE(box->field()->isHidden());
    EXPECT_TRUE(box->icon()->isHidden());
    EXPECT_TRUE(box->filterButton()->isHidden());
    EXPECT_TRUE(box->key()->isHidden());
    EXPECT_TRUE(box->clearButton()->isHidden());
    EXPECT_EQ(box->activateButton()->geometry(), QRect(0, 0, 32, 32));
    EXPECT_EQ(box->field()->placeholderText(), "Search your clipboard");
    EXPECT_EQ(box->activateButton()->toolTip(), "Search");
    EXPECT_EQ(box->clearButton()->toolTip(), "Clear search");
    EXPECT_EQ(box->filterButton()->toolTip(), "Filter by app or date");

    // Never a border or glow while collapsed, even focused.
    box->updateStyle(true);
    EXPECT_EQ(box->borderWidth(), 0);
    EXPECT_EQ(box->glowOpacity(), 0);
    EXPECT_EQ(box->background(), ViewAppearance::resolved(box.get(), Colors::velmoWash()));
}

TEST_F(SearchBoxTest, ExpandingFadesThePartsInAfterTheDelayUnlessCollapsedMeanwhile)
{
    box->setExpanded(true);
    // Alpha has to drop to zero before the delay, or the parts would flash at full strength until
    // the fade begins.
    for (QWidget* part : fadingParts())
        EXPECT_EQ(SearchBox::alphaOf(part), 0.0);
    EXPECT_FALSE(box->field()->isHidden());
    EXPECT_TRUE(box->activateButton()->isHidden());
    // 69 ms and then 1 ms more pin the delay to exactly 70 ms.
    clock.advance(std::chrono::milliseconds(69));
    EXPECT_FALSE(Motion::isAnimating(box->field()->graphicsEffect(), "opacity"));
    clock.advance(std::chrono::milliseconds(1));
    for (QWidget* part : fadingParts())
        EXPECT_TRUE(Motion::isAnimating(part->graphicsEffect(), "opacity"));
    // Retries while events run, because advancing the fake clock does not move the animation.
    QTRY_COMPARE(SearchBox::alphaOf(box->field()), 1.0);

    // Collapsing within the delay: the parts stay hidden at full alpha, and no fade starts.
    box->setExpanded(false);
    box->setExpanded(true);
    box->setExpanded(false);
    // 200 ms is well past the 70 ms delay, so a fade that survived the collapse would show here.
    clock.advance(std::chrono::milliseconds(200));
    for (QWidget* part : fadingParts()) {
        EXPECT_EQ(SearchBox::alphaOf(part), 1.0);
        EXPECT_FALSE(Motion::isAnimating(part->graphicsEffect(), "opacity"));
    }
    EXPECT_TRUE(box->field()->isHidden());
}

TEST_F(SearchBoxTest, TextSwapsTheKeycapForTheClearButtonAndFocusGlows)
{
    m_desktop.setReduceMotion(true);
    box->setExpanded(true);
    clock.advance(std::chrono::milliseconds(0));
    EXPECT_EQ(SearchBox::alphaOf(box->field()), 1.0); // no delay, no fade under Reduce Motion
    EXPECT_FALSE(box->key()->isHidden());
    EXPECT_TRUE(box->clearButton()->isHidden());
    EXPECT_EQ(box->borderWidth(), 0.5);
    EXPECT_EQ(box->background(), QColor(Qt::white));

    // Keycap and clear button share the right end of the expanded box, so one shows at a time,
    // depending on whether the field has text.
    box->field()->setText(QStringLiteral("a"));
    EXPECT_TRUE(box->key()->isHidden());
    EXPECT_FALSE(box->clearButton()->isHidden());
    box->field()->clear();
    EXPECT_FALSE(box->key()->isHidden());
    EXPECT_TRUE(box->clearButton()->isHidden());

    box->updateStyle(true);
    EXPECT_EQ(box->borderWidth(), 1.0);
    EXPECT_EQ(box->glowOpacity(), 0.35); // at once under Reduce Motion
    QColor focus = Colors::velmoBlue();
    focus.setAlphaF(0.55f);
    EXPECT_EQ(box->borderColor(), focus);
    box->updateStyle(false);
    EXPECT_EQ(box->glowOpacity(), 0.0);

    // The theme change alone restyles the box, with no call to updateStyle().
    VelmoTheme::apply(QStringLiteral("dark"));
    EXPECT_EQ(box->background(), QColor::fromRgbF(1, 1, 1, 0.08f));
}

TEST_F(SearchBoxTest, LayoutKeepsTheFilterClearOfAWideKeycap)
{
    box->setExpanded(true);
    const int w = box->width();
    auto expectLayout = [&](const QString& hint) {
        box->setShortcutHint(hint);
        // Measured on the text the keycap shows, which may be shortened, not on the hint that was
        // set.
        const int kw = int(std::ceil(Keycap::size(box->key()->text()).width()));
        EXPECT_EQ(box->key()->geometry(), QRect(w - kw - 8, 7, kw, 18)) << hint.toStdString();
        // With w = 240 and kw = 50 the keycap starts at 182 and the filter at 240 - 64 - 24 = 152,
        // ending 6 short of it; the field is 119 wide and ends at 150. The minimum of 32 keeps the
        // filter off the clear button, which starts at w - 28.
        const int filterX = w - std::max(32, kw + 14) - 24;
        EXPECT_EQ(box->filterButton()->geometry(), QRect(filterX, 4, 24, 24));
        EXPECT_EQ(box->field()->geometry(), QRect(31, 8, std::max(filterX - 33, 40), 20)); // 1.5 below centre
        EXPECT_EQ(box->clearButton()->geometry(), QRect(w - 28, 4, 24, 24));
        EXPECT_EQ(box->icon()->geometry(), QRect(9, 8, 15, 15));
    };
    expectLayout(QStringLiteral("Ctrl+F"));
    const int fieldShort = box->field()->width();
    EXPECT_EQ(box->key()->text(), "Ctrl+F");
    expectLayout(QStringLiteral("Ctrl+Alt+F"));
    EXPECT_LT(box->field()->width(), fieldShort);
    EXPECT_EQ(box->key()->text(), "Ctrl+Alt+F");
    // Longer than the box can hold: the keycap is cut short and nothing overlaps the field.
    expectLayout(QStringLiteral("Ctrl+Alt+Shift+Super+Page Down"));
    // The full hint is kept though the keycap shows less. Uncut, a keycap 140 wide would put the
    // filter at 62, under the field, whose least width of 40 reaches to 71.
    EXPECT_EQ(box->shortcutHint(), "Ctrl+Alt+Shift+Super+Page Down");
    EXPECT_TRUE(box->key()->text().endsWith(QChar(0x2026)));
    EXPECT_GE(box->field()->width(), 40); // never narrower
    EXPECT_LE(box->field()->geometry().right(), box->filterButton()->x());
    EXPECT_GE(box->key()->x(), box->filterButton()->geometry().right());
}

TEST_F(SearchBoxTest, ButtonsCallTheOwnerAndTheFilterShowsItsState)
{
    int activated = 0;
    int cleared = 0;
    QWidget* filterAnchor = nullptr;
    QObject::connect(box.get(), &SearchBox::activatePressed, box.get(), [&] { ++activated; });
    QObject::connect(box.get(), &SearchBox::clearPressed, box.get(), [&] { ++cleared; });
    QObject::connect(box.get(), &SearchBox::filterPressed, box.get(), [&](QWidget* anchor) { filterAnchor = anchor; });
    // The box is still collapsed, so the clear and filter buttons are clicked while hidden; their
    // signals come through all the same.
    box->activateButton()->click();
    box->clearButton()->click();
    box->filterButton()->click();
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(cleared, 1);
    // The signal carries the filter button itself, so the owner need not look it up.
    EXPECT_EQ(filterAnchor, box->filterButton());

    box->setFilterActive(true);
    EXPECT_TRUE(box->filterButton()->isSelected());
    EXPECT_EQ(box->filterButton()->symbol(), "line.3.horizontal.decrease.circle.fill");
    box->setFilterActive(false);
    EXPECT_EQ(box->filterButton()->symbol(), "line.3.horizontal.decrease");
}
