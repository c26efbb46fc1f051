/*
 * Clicks and types on the shelf page of the settings window and checks that the widgets, the live
 * preferences and the stored defaults agree after each step. The tests share the fixture's view,
 * model, defaults, scheduler and trust object; makeView builds the window and page() then finds
 * the page inside it. Where a test needs a start from stored values, it writes the default, drops
 * the view and the model, and builds both again. Animated parts are sampled with timed waits while
 * they move, then checked without a wait once Reduce Motion is on.
 */
#include "settings/ShelfPage.h"
#include "settings/KeyAccessNotice.h"
#include "settings/SegmentedControl.h"
#include "settings/SlidingRow.h"
#include "theme/BoardPalette.h"
#include "theme/ChoiceAccessible.h"
#include "theme/PillButton.h"
#include "theme/SettingText.h"
#include "theme/SoftButton.h"
#include "theme/VelmoSwitch.h"

#include "SettingsFixture.h"
#include "platform/FutureReply.h"

#include <QLabel>
#include <QTest>

namespace velmo::test {
namespace {

    class ShelfPageTest : public SettingsFixture {
    protected:
        void SetUp() override
        {
            SettingsFixture::SetUp();
            // This has to be in place before a test calls makeView, so that the page asks the
            // fixture's trust object about key access. A test that assigns its own customize
            // replaces this one and must set services.trust again.
            customize = [this](SettingsView::Services& services) { services.trust = &trust; };
        }
        // Looks the page up on each call instead of keeping it, because several tests reset the
        // view and build a new one. A reference held across view.reset() would dangle.
        ShelfPage& page()
        {
            auto* shelf = qobject_cast<ShelfPage*>(view->page());
            EXPECT_TRUE(shelf);
            return *shelf;
        }
        void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
        Board makeBoard(const QString& name, int color)
        {
            Board made;
            // The board arrives through a callback that writes to the local by reference, so
            // settle() has to come before the return: it gives the reply its chance to run while
            // the local still exists. Without it the caller would get an empty Board with no id.
            whenReady(model->edits().createBoard(name, color, {}), model.get(), [&](const Board& b) { made = b; });
            settle();
            return made;
        }
        // Walks all rows and collects each marked one, so a comparison with { 3 } proves two
        // things: row 3 is chosen and no other row is.
        QList<int> chosenRows()
        {
            QList<int> rows;
            for (int i = 0; i < page().listRows().size(); ++i)
                if (page().rowChosen(i))
                    rows.append(i);
            return rows;
        }
    };

    TEST_F(ShelfPageTest, TheDetailsFollowTheEdgeAndTheSortOrder)
    {
        makeView(SettingsSection::shelf).show();
        // Segment 0 stands last on purpose of the order: by then the right edge is selected, so
        // the click on bottom is a real change and would fail if the segment did nothing.
        const struct {
            int segment;
            ShelfEdge edge;
            const char* detail;
        } edges[] = {
            { 1, ShelfEdge::top, "Docked to the top of the screen, just below the top panel." },
            { 2, ShelfEdge::left, "A column down the left side of the screen, one card wide." },
            { 3, ShelfEdge::right, "A column down the right side of the screen, one card wide." },
            { 0, ShelfEdge::bottom, "Docked to the bottom of the screen, over the taskbar." },
        };
        for (const auto& c : edges) {
            click(page().edgeChoice()->segment(c.segment));
            EXPECT_EQ(prefs->shelf().shelfEdge(), c.edge);
            // The live value and the stored string are checked separately, since a page could
            // update one and leave the other behind.
            EXPECT_EQ(defaults.stringValue(QStringLiteral("shelfEdge")), ShelfEdges::rawValue(c.edge));
            EXPECT_EQ(page().edgeChoice()->selected(), c.segment);
            EXPECT_EQ(page().edgeText()->detail()->text(), QString::fromUtf8(c.detail));
        }
        // Goes to segment 1 first and then back to 0, so that both clicks change the value and
        // both sentences are seen replacing the other.
        click(page().sortChoice()->segment(1));
        EXPECT_EQ(prefs->shelf().sortOrder(), Preferences::SortOrder::firstCopied);
        EXPECT_EQ(
            page().sortText()->detail()->text(), QStringLiteral("Items stay in the order you first copied them."));
        click(page().sortChoice()->segment(0));
        EXPECT_EQ(defaults.stringValue(QStringLiteral("sortOrder")), QStringLiteral("lastUsed"));
        EXPECT_EQ(page().sortText()->detail()->text(),
            QStringLiteral("Items you copied most recently come first, including ones you copied again."));
        click(page().sizeChoice()->segment(1));
        EXPECT_EQ(defaults.stringValue(QStringLiteral("cardSize")), QStringLiteral("compact"));
        EXPECT_EQ(page().sizeChoice()->selected(), 1);
    }

    TEST_F(ShelfPageTest, PinboardRowsFollowTheBoardsAndTheirDotsWrapAroundTheNineColours)
    {
        makeView(SettingsSection::shelf).show();
        // Two rows are there without any pinboard: History at 0 and the saved list at 1. Pinboards
        // therefore start at index 2, which the row numbers in these tests rely on.
        ASSERT_EQ(page().listRows().size(), 2);
        EXPECT_FALSE(page().noBoardsHint()->isHidden()) << "no pinboards: the sentence shows";
        // The colours -1 and 9 lie one step outside the nine valid indexes 0 to 8, one at each
        // end. Wrapping gives 8 for -1 and 0 for 9; a clamp would give 0 and 8, so the two checks
        // tell the two rules apart.
        const Board below = makeBoard(QStringLiteral("Below"), -1);
        const Board above = makeBoard(QStringLiteral("Above"), 9);
        ASSERT_EQ(page().listRows().size(), 4) << "rows come with the pinboards while the page is open";
        EXPECT_TRUE(page().noBoardsHint()->isHidden());
        EXPECT_FALSE(page().rowDot(0).isValid()) << "History has its symbol, no dot";
        EXPECT_EQ(page().rowDot(2), BoardPalette::colors().at(8)) << "-1 wraps to the last colour";
        EXPECT_EQ(page().rowDot(3), BoardPalette::colors().at(0)) << "9 wraps to the first";
        EXPECT_EQ(page().listRows().at(2)->accessibleName(), QStringLiteral("Below"));

        click(page().listRows().at(3));
        EXPECT_EQ(prefs->shelf().defaultList(), above.id);
        EXPECT_EQ(chosenRows(), QList<int> { 3 });
        EXPECT_TRUE(ChoiceAccessible::isChosen(page().listRows().at(3)));
        // Deletes the very board that is the default list. The rows drop from 4 to 3 and the
        // stored id matches none of them, so no row is marked, and the page does not fall back to
        // History by itself.
        model->edits().deleteBoard(above);
        settle();
        EXPECT_EQ(page().listRows().size(), 3);
        EXPECT_TRUE(chosenRows().isEmpty()) << "a list that is gone marks no row";
        EXPECT_EQ(prefs->shelf().defaultList(), above.id) << "and is kept until the user picks a row";
    }

    // The "Opens to" rows are one choice for the keyboard: one Tab stop, on the chosen row (the first where none
    // is), the arrows move without choosing, Space chooses; rows rebuilt with the pinboards keep the rule.
    TEST_F(ShelfPageTest, TheOpensToRowsTakeTheKeyboardOnTheChosenRow)
    {
        SettingsView& settings = makeView(SettingsSection::shelf);
        settings.show();
        settings.activateWindow();
        // Keyboard focus goes to widgets of the active window, so the hasFocus() check further
        // down depends on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
        makeBoard(QStringLiteral("One"), 1);
        makeBoard(QStringLiteral("Two"), 2);
        ASSERT_EQ(page().listRows().size(), 4);
        const auto tabStops = [&] {
            QList<int> stops;
            // Tests the TabFocus bit, not the whole policy: StrongFocus contains that bit and
            // counts as a stop, while ClickFocus alone does not.
            for (int i = 0; i < page().listRows().size(); ++i)
                if (page().listRows().at(i)->focusPolicy() & Qt::TabFocus)
                    stops.append(i);
            return stops;
        };
        EXPECT_EQ(tabStops(), QList<int> { 0 });
        click(page().listRows().at(2));
        EXPECT_EQ(tabStops(), QList<int> { 2 });

        page().listRows().at(2)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(page().listRows().at(2), Qt::Key_Down);
        EXPECT_TRUE(page().listRows().at(3)->hasFocus());
        EXPECT_EQ(chosenRows(), QList<int> { 2 }) << "an arrow moves the keyboard, it does not choose";
        // Until here focus is on row 3 while the choice and the Tab stop are still on row 2. Space
        // brings them together, so the stop follows the choice and not the focus.
        QTest::keyClick(page().listRows().at(3), Qt::Key_Space);
        EXPECT_EQ(chosenRows(), QList<int> { 3 });
        EXPECT_EQ(tabStops(), QList<int> { 3 });

        // A new pinboard rebuilds the rows, from 4 to 5. The chosen board stays at index 3, so the
        // stop must be found again from the stored choice and not be reset to row 0.
        makeBoard(QStringLiteral("Three"), 3);
        ASSERT_EQ(page().listRows().size(), 5);
        EXPECT_EQ(tabStops(), QList<int> { 3 }) << "rebuilt rows keep the stop on the chosen one";
    }

    TEST_F(ShelfPageTest, AStaleOrPlainDefaultListMarksAtMostItsOwnRowAndNothingIsWritten)
    {
        // Only the model is needed at first: the board must exist before the table below can hold
        // its id. The board outlives the model resets in the loop, as its row 2 is expected again
        // after the rebuild.
        make();
        const Board work = makeBoard(QStringLiteral("Work"), 2);
        // The stored string must match a row's value exactly. "history" marks row 0, but "History"
        // with a capital marks nothing, the same as an id that belongs to no board.
        const struct {
            QString stored;
            QList<int> chosen;
        } cases[] = {
            { QStringLiteral("history"), { 0 } },
            { QStringLiteral("saved"), { 1 } },
            { work.id, { 2 } },
            { QStringLiteral("6F1A0000-0000-0000-0000-00000000DEAD"), {} },
            { QStringLiteral("History"), {} },
        };
        for (const auto& c : cases) {
            defaults.setValue(QStringLiteral("defaultList"), c.stored);
            // The view goes before the model, so that no page outlives the model it shows. The
            // stored value is already written at this point, and the rebuilt objects start from
            // it.
            view.reset();
            model.reset();
            make();
            makeView(SettingsSection::shelf).show();
            EXPECT_EQ(chosenRows(), c.chosen) << c.stored.toStdString();
            // Moves the scheduler on by three seconds before reading the default, so that a write
            // put off by a short delay would also be caught.
            scheduler.advance(std::chrono::seconds(3));
            EXPECT_EQ(defaults.stringValue(QStringLiteral("defaultList")), c.stored) << "showing writes nothing";
        }
        // The last case left "History" stored and no row marked, so this click is a real change to
        // "history".
        click(page().listRows().at(0));
        EXPECT_EQ(prefs->shelf().defaultList(), QStringLiteral("history"));
        // The spy is attached after the first click, so the count of 1 belongs to the second click
        // alone. The preference announces a write even when the value stays the same.
        QSignalSpy writes(&prefs->shelf(), &ShelfPreferences::defaultListWillChange);
        click(page().listRows().at(0));
        EXPECT_EQ(writes.size(), 1) << "the chosen row writes its value again";
    }

    TEST_F(ShelfPageTest, TheDirectPasteNoticeShowsExactlyWhileDirectPasteIsOnWithoutKeyAccess)
    {
        // All four combinations of the two inputs. Only the last, direct paste on and access
        // missing, expects the notice; the other three each catch a page that looks at just one of
        // the inputs.
        const struct {
            bool directPaste, trusted, notice;
        } cases[] = { { false, false, false }, { false, true, false }, { true, true, false }, { true, false, true } };
        for (const auto& c : cases) {
            // Access and the stored switch are both set before the page is built, so these cases
            // check the state on opening, without a click or a re-check.
            trust.trusted = c.trusted;
            view.reset();
            model.reset();
            defaults.setValue(QStringLiteral("directPaste"), c.directPaste);
            make();
            makeView(SettingsSection::shelf).show();
            EXPECT_EQ(page().directPasteSwitch()->isChecked(), c.directPaste);
            EXPECT_EQ(page().noticeShown(), c.notice) << c.directPaste << c.trusted;
        }

        // Turned on without key access: the platform is asked once and the notice is there at once.
        trust.trusted = false;
        view.reset();
        model.reset();
        defaults.setValue(QStringLiteral("directPaste"), false);
        make();
        makeView(SettingsSection::shelf).show();
        // Building pages may already have asked for access, so the count is taken here and only
        // the differences count: +1 for the switch, +2 after the notice's button.
        const int asked = trust.requests;
        click(page().directPasteSwitch());
        EXPECT_TRUE(model->paste().directPaste());
        EXPECT_EQ(trust.requests, asked + 1);
        EXPECT_TRUE(page().noticeShown());
        click(page().notice()->button());
        EXPECT_EQ(trust.requests, asked + 2) << "the notice's button asks again (the platform explains)";
        // Access arrives: the next re-check removes the notice.
        trust.trusted = true;
        // The page learns of a change in access only when the scheduler reaches the re-check
        // interval. Both directions are tried while the switch stays on: access gained hides the
        // notice, access lost brings it back.
        scheduler.advance(SettingsView::permissionRecheck);
        EXPECT_FALSE(page().noticeShown());
        trust.trusted = false;
        scheduler.advance(SettingsView::permissionRecheck);
        EXPECT_TRUE(page().noticeShown());
        // No time is advanced after this click, so the notice has to go through the switch itself
        // and not through the next re-check.
        click(page().directPasteSwitch());
        EXPECT_FALSE(page().noticeShown()) << "turning it off removes the notice at once";
    }

    // The notice comes down from under the switch fading in while its card grows, and goes back up fading out
    // while the card shrinks; under Reduce Motion it is there and gone at once.
    TEST_F(ShelfPageTest, TheNoticeSlidesInAndOutWithTheCardUnlessMotionIsReduced)
    {
        trust.trusted = false;
        makeView(SettingsSection::shelf).show();
        // The nesting is notice, then sliding row, then card. The test reaches the two outer
        // widgets through parentWidget(), so a widget put between them breaks the cast or measures
        // the wrong card.
        auto* slide = qobject_cast<SlidingRow*>(page().notice()->parentWidget());
        ASSERT_TRUE(slide);
        EXPECT_TRUE(slide->isHidden());
        QWidget* card = slide->parentWidget();
        // Measured before the first click. Later heights are compared with this value, so the test
        // does not depend on fonts or the card's other rows.
        const int closed = card->height();
        click(page().directPasteSwitch());
        EXPECT_FALSE(slide->isHidden());
        EXPECT_LT(slide->reveal(), 0.5);
        // Waits for the first movement only. Waiting longer could let the spring reach 1.0, and
        // the checks for a half-open row right below would then fail.
        ASSERT_TRUE(QTest::qWaitFor([&] { return slide->reveal() > 0.0; }, 3000)) << "on its way";
        EXPECT_GT(slide->reveal(), 0.0);
        EXPECT_LT(slide->reveal(), 1.0);
        EXPECT_LT(page().notice()->y(), 14) << "on its way down from the top edge";
        EXPECT_TRUE(slide->graphicsEffect()) << "fading in";
        // The reveal reaching 1.0 does not mean the layout has run, so the notice's position and
        // the card's height get a wait of their own next.
        ASSERT_TRUE(QTest::qWaitFor([&] { return slide->reveal() == 1.0; }, 3000));
        // Laid out in place: the notice below its top margin, the card grown to hold it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return page().notice()->y() == 14 && card->height() > closed + 30; }, 3000));
        EXPECT_EQ(page().notice()->y(), 14);
        const int open = card->height();
        EXPECT_GT(open, closed + 30);

        click(page().directPasteSwitch());
        // Answers false right after the click, while the row is still visible and closing. It
        // reports whether the notice is wanted, and slide->isHidden() tells when the animation is
        // over.
        EXPECT_FALSE(page().noticeShown());
        ASSERT_TRUE(QTest::qWaitFor([&] { return slide->isHidden(); }, 3000)) << "closed, then hidden";
        EXPECT_TRUE(QTest::qWaitFor([&] { return card->height() == closed; }, 3000));
        EXPECT_EQ(card->height(), closed);

        // Switched on while the page is open, so the page must follow the setting live. There is
        // no wait between the clicks and the checks, so even a very short animation would fail.
        m_desktop.setReduceMotion(true);
        click(page().directPasteSwitch());
        EXPECT_EQ(slide->reveal(), 1.0) << "there at once";
        EXPECT_FALSE(slide->isHidden());
        click(page().directPasteSwitch());
        EXPECT_TRUE(slide->isHidden()) << "gone at once";
    }

    // The chosen row's check grows and fades in while the one left fades out, with the snappy spring; under
    // Reduce Motion the marks change at once.
    TEST_F(ShelfPageTest, TheListMarkMovesWithTheChoiceUnlessMotionIsReduced)
    {
        makeView(SettingsSection::shelf).show();
        SoftButton* history = page().listRows().at(0);
        SoftButton* saved = page().listRows().at(1);
        // The mark runs from 0.0, no check shown, to 1.0, fully shown. It is read by property
        // name, and an unknown name would also read as 0.0, so the checks for 1.0 are the ones
        // that prove the name is right.
        EXPECT_DOUBLE_EQ(history->property("mark").toReal(), 1.0);
        EXPECT_DOUBLE_EQ(saved->property("mark").toReal(), 0.0);
        click(saved);
        EXPECT_EQ(prefs->shelf().defaultList(), QStringLiteral("saved"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return saved->property("mark").toReal() > 0.0; }, 3000)) << "it moves";
        EXPECT_LT(saved->property("mark").toReal(), 1.0) << "on its way, not there at once";
        EXPECT_LT(history->property("mark").toReal(), 1.0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return saved->property("mark").toReal() == 1.0; }, 3000));
        // Checked without a wait of its own: by the time the new mark is at 1.0 the old one must
        // have reached 0.0, so the two end together.
        EXPECT_DOUBLE_EQ(history->property("mark").toReal(), 0.0);

        m_desktop.setReduceMotion(true);
        click(history);
        EXPECT_DOUBLE_EQ(history->property("mark").toReal(), 1.0);
        EXPECT_DOUBLE_EQ(saved->property("mark").toReal(), 0.0);
    }

    TEST_F(ShelfPageTest, TheNoticesButtonExplainsEachTimeItIsPressed)
    {
        int explained = 0;
        // Replaces the function set in SetUp, which is why the trust object is handed over again
        // here. It must come before makeView to have an effect.
        customize = [&](SettingsView::Services& services) {
            services.trust = &trust;
            services.explainKeyAccess = [&] { ++explained; };
        };
        trust.trusted = false;
        // Stored before the page is built, so the notice is up from the start and no click on the
        // switch can add to the count.
        defaults.setValue(QStringLiteral("directPaste"), true);
        makeView(SettingsSection::shelf).show();
        ASSERT_TRUE(page().noticeShown());
        // Pressed twice to show that the explanation is not limited to the first press: the count
        // must be 2, not 1.
        click(page().notice()->button());
        click(page().notice()->button());
        EXPECT_EQ(explained, 2);
    }

    TEST_F(ShelfPageTest, TheDirectPasteSwitchIsGreyedOutInTheDesignPreview)
    {
        // The second argument asks for the design preview. The click is sent all the same, to show
        // that the disabled switch leaves the model's value at false and does not merely look
        // grey.
        makeView(SettingsSection::shelf, true).show();
        EXPECT_FALSE(page().directPasteSwitch()->isEnabled());
        click(page().directPasteSwitch());
        EXPECT_FALSE(model->paste().directPaste());
    }

} // namespace
} // namespace velmo::test
