/*
 * Drives a permission panel through show(), which takes a list of sections and an anchor widget,
 * then reads the labels and buttons back by object name. Closing runs on a fake clock installed
 * for the test, so the fade ends when the test advances that clock, not as real time passes. The
 * panel is destroyed while the clock is still installed. Pressing an allow button runs the
 * callback of its section, which counts into the fixture.
 */
#include "support/ThemeFixture.h"

#include "platform/PlatformTexts.h"
#include "support/FakeScheduler.h"
#include "theme/AnchoredPanel.h"
#include "theme/PermissionPanel.h"
#include "theme/ThemeClock.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

#include <QTest>

using namespace velmo;
using namespace velmo::test;
namespace {

enum class Kind { accessibility, clipboard };

// The sections the shelf gives the panel for its two permissions; `requests` counts the presses of Allow.
PermissionPanelSection section(Kind kind, const QStringList& features, int* requests = nullptr)
{
    // One flag picks the title, symbol and location text, and is also passed on to the section
    // itself.
    const bool keys = kind == Kind::accessibility;
    return { keys ? QStringLiteral("Accessibility") : QStringLiteral("Clipboard access"),
        keys ? QStringLiteral("hand.raised.fill") : QStringLiteral("doc.on.clipboard"),
        keys ? PlatformTexts::accessibilityLocation() : PlatformTexts::clipboardAccessLocation(), keys, features,
        [requests] {
            // The lambda holds a plain pointer, so the counter must outlive the section; with null
            // a press counts nothing.
            if (requests)
                ++*requests;
        } };
}

class PermissionPanelTest : public ThemeFixture {
protected:
    void SetUp() override
    {
        ThemeFixture::SetUp();
        ThemeClock::set(&clock);
        window.resize(400, 560);
        window.move(0, 0);
        anchor = new QWidget(&window);
        // The anchor sits near the lower edge of the 560 high window, with 500 above it and 560 -
        // 530 = 30 beneath, which suits a panel that opens upwards.
        anchor->setGeometry(180, 500, 40, 30);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        panel.reset();
        ThemeClock::set(nullptr);
        ThemeFixture::TearDown();
    }
    QList<ThemeLabel*> labels(const char* name) const
    {
        // findChildren() returns siblings in the order they were added, which the checks on the
        // order of headings and texts rely on.
        return panel->content()->findChildren<ThemeLabel*>(QString::fromLatin1(name));
    }

    // Members are destroyed in reverse order, so the panel goes before its anchor's window and
    // before the counter its callbacks write to. The window owns the anchor.
    FakeScheduler clock;
    int requests = 0;
    QWidget window;
    QWidget* anchor = nullptr;
    std::unique_ptr<PermissionPanel> panel = std::make_unique<PermissionPanel>();
};

} // namespace

// The last two names are joined by "and" with no comma before it, earlier ones by commas. An empty
// list yields a phrase, so the sentence "Needed for this feature." still reads whole.
TEST(PermissionPanelList, FeatureListJoining)
{
    const QList<std::pair<QStringList, QString>> cases {
        { {}, "this feature" },
        { { "text shortcuts" }, "text shortcuts" },
        { { "a", "b" }, "a and b" },
        { { "Paste in Sequence", "text shortcuts", "pasting directly into apps" },
            "Paste in Sequence, text shortcuts and pasting directly into apps" },
    };
    for (const auto& [features, expected] : cases)
        EXPECT_EQ(PermissionPanel::list(features), expected);
}

TEST_F(PermissionPanelTest, SectionsTextsAndButtons)
{
    panel->show({ section(Kind::accessibility, { "pasting directly into apps" }, &requests),
                    section(Kind::clipboard, { "saving what you copy" }, &requests) },
        anchor);
    ASSERT_TRUE(panel->panel()->isOpen());
    EXPECT_EQ(AnchoredPanel::openCount(), 1);
    // Sizes scale with the font: at a scale of 1.25 the panel is 400 wide and a button 35 high.
    const qreal s = ThemeFonts::pointScale();
    const int width = qRound(320 * s);
    EXPECT_EQ(panel->content()->width(), width);
    EXPECT_EQ(panel->panel()->side(), AnchoredPanel::Edge::Above);

    ASSERT_EQ(labels("title").size(), 1);
    EXPECT_EQ(labels("title")[0]->text(), "Velmo needs your permission");
    const auto headings = labels("heading");
    ASSERT_EQ(headings.size(), 2);
    EXPECT_EQ(headings[0]->text(), "Accessibility"); // in the order of the list
    EXPECT_EQ(headings[1]->text(), "Clipboard access");
    const auto texts = labels("text");
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0]->text(),
        "Needed for pasting directly into apps. Start your X server with the XTEST and RECORD extensions; Velmo "
        "looks again each time this panel opens.");
    EXPECT_EQ(texts[1]->text(),
        "Needed for saving what you copy. Allow Velmo in your desktop's settings; Velmo looks again each time this "
        "panel opens.");
    // The wrapped text fits in the panel.
    EXPECT_LE(texts[0]->geometry().right(), width - 16);

    const auto buttons = panel->content()->findChildren<VelmoButton*>(QStringLiteral("allow"));
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Allow Accessibility") + QChar(0x2026));
    EXPECT_EQ(buttons[0]->symbol(), "hand.raised.fill");
    EXPECT_EQ(buttons[0]->style(), VelmoButton::Style::Primary);
    EXPECT_EQ(buttons[0]->height(), qRound(28 * s));
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("Allow Clipboard access") + QChar(0x2026));

    // The content is laid out to its fitting height: nothing below the last button is cut off.
    EXPECT_GE(panel->content()->height(), buttons[1]->geometry().bottom() + 16);

    // Pressing a button asks for the permission and closes the panel.
    buttons[0]->click();
    // The request goes out on the press itself, before the closing fade has ended.
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(panel->panel()->isClosing());
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(panel->panel()->isOpen());
    EXPECT_EQ(AnchoredPanel::openCount(), 0);
}

TEST_F(PermissionPanelTest, TogglesIgnoresEmptyListsAndAnchorsOutsideWindows)
{
    const QList<PermissionPanelSection> one { section(Kind::accessibility, {}) };
    panel->show({}, anchor);
    EXPECT_FALSE(panel->panel()->isOpen());

    panel->show(one, anchor);
    EXPECT_TRUE(panel->panel()->isOpen());
    EXPECT_TRUE(labels("text")[0]->text().startsWith("Needed for this feature. "));
    panel->show(one, anchor); // a second press closes it
    EXPECT_TRUE(panel->panel()->isClosing());
    // Closing has begun but the clock has not moved, so this call has to cancel the fade and not
    // count as another toggle.
    panel->show(one, anchor); // shown again during the closing fade
    EXPECT_TRUE(panel->panel()->isOpen());
    EXPECT_FALSE(panel->panel()->isClosing());
    // This is past the end of the cancelled fade, which takes at most 100 ms, so a leftover timer
    // would close the panel here.
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(panel->panel()->isOpen());
    panel->show(one, anchor);
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(panel->panel()->isOpen());

    QWidget loose;
    panel->show(one, &loose);
    EXPECT_FALSE(panel->panel()->isOpen());
    EXPECT_EQ(AnchoredPanel::openCount(), 0);
}

TEST_F(PermissionPanelTest, LongAndRightToLeftFeatureNamesStayInsideThePanel)
{
    // 32 characters times 12 make 384, far more than a line of the panel holds, and the
    // right-to-left name shares the paragraph with them.
    const QString longName = QStringLiteral("pasting very long feature names ").repeated(12);
    const QString rtl = QString::fromUtf8("הדבקה ישירה ביישומים");
    panel->show({ section(Kind::accessibility, { longName, rtl }) }, anchor);
    ASSERT_TRUE(panel->panel()->isOpen());
    const auto texts = labels("text");
    ASSERT_EQ(texts.size(), 1);
    EXPECT_LE(texts[0]->geometry().right(), panel->content()->width() - 16);
    EXPECT_GT(texts[0]->height(), 60); // wrapped onto many lines
    // The name has to appear whole in the text, not shortened to make it fit.
    EXPECT_TRUE(texts[0]->text().contains(rtl));
    const auto buttons = panel->content()->findChildren<VelmoButton*>(QStringLiteral("allow"));
    EXPECT_GE(panel->content()->height(), buttons[0]->geometry().bottom() + 16);
}
