/*
 * Exercises the selection bar as a widget, then the functions that work out what its actions do to
 * the selected items. The widget tests share a fixture and drive the bar through updateBar, whose
 * return value tells whether the bar is to be shown for the given count, edge and drag flag. Two
 * clocks are in play: opacity is awaited in real time through the event loop, while hiding the
 * faded widget waits on a fake scheduler that moves only when a test advances it. The action tests
 * need no widgets and check returned values and callbacks directly.
 */
#include "shelf/selection/SelectionBar.h"
#include "shelf/selection/SelectionActions.h"
#include "support/FakeScheduler.h"
#include "theme/BoardPalette.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

#include <QGraphicsOpacityEffect>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace velmo {
namespace {

    using BarAction = SelectionActions::Action;

    // A widget without an opacity effect, or with another kind of effect, counts as fully opaque,
    // so a view that was never faded reads as 1.
    qreal opacityOf(const QWidget* view)
    {
        const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(view->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    }

    // Only the id is set before `change` edits the clip in place. An empty function has to be
    // skipped, because calling it would throw.
    Clip item(const QString& id, std::function<void(Clip&)> change = {})
    {
        Clip c;
        c.id = id;
        if (change)
            change(c);
        return c;
    }

    // The header with its centre (the tabs) and the bar over it.
    class SelectionBarFixture : public ::testing::Test {
    protected:
        // The centre is created before the bar, and later siblings stack higher, so the bar lies
        // over it on the same rectangle. The header must be shown as well: isVisible() is false
        // for a child whose parent is hidden.
        SelectionBarFixture()
        {
            header.resize(900, 48);
            center = new QWidget(&header);
            center->setGeometry(header.rect());
            bar = new SelectionBar(scheduler, &header);
            bar->setGeometry(header.rect());
            bar->setCenter(center);
            header.show();
        }

        // Keeps the event loop running until the opacity is within 0.001 of the target, and gives
        // false after three seconds. The fake scheduler does not move meanwhile.
        bool settlesAt(const QWidget* view, qreal opacity)
        {
            return QTest::qWaitFor([&] { return qAbs(opacityOf(view) - opacity) < 0.001; }, 3000);
        }

        // Declared before the header so that it is destroyed after it: the header deletes the bar,
        // which was given this scheduler.
        test::FakeScheduler scheduler;
        QWidget header;
        // Both raw pointers are owned by the header as their parent, so nothing here deletes them.
        QWidget* center;
        SelectionBar* bar;
    };

    // Left and right edges get the bare number, while top, bottom and no edge at all add the word.
    // The label is written even for a count of 1, at which the bar itself is not shown.
    TEST_F(SelectionBarFixture, CountTextFollowsTheEdge)
    {
        const struct {
            int count;
            std::optional<ShelfEdge> edge;
            const char* text;
        } cases[] = {
            { 2, ShelfEdge::bottom, "2 selected" },
            { 3, ShelfEdge::top, "3 selected" },
            { 2, ShelfEdge::left, "2" },
            { 12, ShelfEdge::right, "12" },
            { 2, std::nullopt, "2 selected" },
            { 1, ShelfEdge::bottom, "1 selected" },
        };
        for (const auto& c : cases) {
            bar->updateBar(c.count, c.edge, false);
            EXPECT_EQ(bar->countLabel()->text(), c.text) << c.count;
        }
    }

    TEST_F(SelectionBarFixture, BarFadesOverTheCentreAndTheFadedViewHidesAfterwards)
    {
        // One selected item is not enough to bring the bar up; two are.
        EXPECT_FALSE(bar->updateBar(1, ShelfEdge::bottom, false));
        EXPECT_TRUE(bar->isHidden());

        ASSERT_TRUE(bar->updateBar(2, ShelfEdge::bottom, false));
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(center->isVisible()) << "the centre stays while it fades";
        EXPECT_TRUE(settlesAt(bar, 1));
        EXPECT_TRUE(settlesAt(center, 0));
        // Pins the delay to exactly 200 ms of scheduler time. The centre is already at opacity 0
        // here, yet it must stay visible at 199 ms and be hidden at 200.
        scheduler.advance(199ms);
        EXPECT_TRUE(center->isVisible());
        scheduler.advance(1ms);
        EXPECT_TRUE(center->isHidden());

        // A repeated decision does not restart anything.
        EXPECT_TRUE(bar->updateBar(3, ShelfEdge::bottom, false));
        // The count went from 2 to 3 but the bar was already up, so no new hide may be scheduled;
        // the first one has already run.
        EXPECT_EQ(scheduler.pendingCount(), 0u);

        EXPECT_FALSE(bar->updateBar(1, ShelfEdge::bottom, false));
        // On the way back the centre has to be visible at once to be seen fading in, while the bar
        // stays until its own 200 ms are over.
        EXPECT_TRUE(center->isVisible());
        EXPECT_TRUE(settlesAt(center, 1));
        EXPECT_TRUE(settlesAt(bar, 0));
        scheduler.advance(200ms);
        EXPECT_TRUE(bar->isHidden());
    }

    // With each hide due 200 ms after its call, the bar's hide from the second call falls at 300
    // ms and the centre's from the third at 400. The checks run at 400, so they fail if the
    // outdated hide of the bar still takes effect.
    TEST_F(SelectionBarFixture, QuickShowHideShowLeavesTheCentreHidden)
    {
        bar->updateBar(2, ShelfEdge::bottom, false);
        scheduler.advance(100ms);
        bar->updateBar(1, ShelfEdge::bottom, false);
        scheduler.advance(100ms);
        bar->updateBar(2, ShelfEdge::bottom, false);
        scheduler.advance(200ms);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(center->isHidden());
    }

    // The count stays at 2 throughout, so the drag flag alone takes the bar away and brings it
    // back.
    TEST_F(SelectionBarFixture, DraggingCardsHidesTheBarUntilTheDragEnds)
    {
        ASSERT_TRUE(bar->updateBar(2, ShelfEdge::bottom, false));
        EXPECT_FALSE(bar->updateBar(2, ShelfEdge::bottom, true));
        scheduler.advance(200ms);
        EXPECT_TRUE(bar->isHidden());
        EXPECT_TRUE(bar->updateBar(2, ShelfEdge::bottom, false));
        EXPECT_TRUE(bar->isVisible());
    }

    TEST_F(SelectionBarFixture, ButtonsCarryTheirTextsAndReportTheirAction)
    {
        // Row order matters: each row is compared with the button at the same position in the bar.
        const struct {
            BarAction action;
            const char* title;
            const char* symbol;
            const char* toolTip;
        } table[] = {
            { BarAction::copy, "Copy", "doc.on.doc", "Copy" },
            { BarAction::plainCopy, "Plain Text", "textformat", "Plain Text" },
            { BarAction::save, "Save", "bookmark", "Save" },
            { BarAction::pin, "Pin", "pin", "Pin" },
            { BarAction::pasteInSequence, "Paste in Sequence", "square.stack.3d.up",
                "Go back to your app; each Ctrl+V pastes the next item, oldest first (Ctrl+Shift+V)" },
            { BarAction::moodboard, "Moodboard", "square.grid.3x2",
                "Paste as a moodboard, arranged for the app you're in (Ctrl+Shift+M)" },
            { BarAction::remove, "Delete", "trash", "Delete" },
        };
        // Has to stop the test on a mismatch, since the loop below indexes the buttons by table
        // row.
        ASSERT_EQ(bar->buttons().size(), std::size(table));
        // Not reset between clicks. Every row has a different action, so a click that reports
        // nothing leaves the previous value and fails the comparison.
        std::optional<BarAction> pressed;
        QObject::connect(bar, &SelectionBar::actionTriggered, bar, [&](BarAction a) { pressed = a; });
        bar->updateBar(2, ShelfEdge::bottom, false);
        for (int i = 0; i < int(std::size(table)); ++i) {
            VelmoButton* b = bar->buttons().at(i);
            EXPECT_EQ(b, bar->button(table[i].action));
            EXPECT_EQ(b->text(), table[i].title);
            EXPECT_EQ(b->symbol(), QString::fromUtf8(table[i].symbol));
            EXPECT_EQ(b->toolTip(), QString::fromUtf8(table[i].toolTip));
            EXPECT_EQ(b->style(), VelmoButton::Style::Pill);
            EXPECT_EQ(b->isDestructive(), table[i].action == BarAction::remove) << table[i].title;
            EXPECT_EQ(b->height(), SelectionBar::buttonHeight);
            QTest::mouseClick(b, Qt::LeftButton);
            EXPECT_EQ(pressed, table[i].action) << table[i].title;
        }
        VelmoButton* deselect = bar->deselectButton();
        EXPECT_EQ(deselect->toolTip(), "Deselect (esc)");
        EXPECT_EQ(deselect->accessibleName(), "Deselect");
        EXPECT_EQ(deselect->size(), QSize(24, 24));
        bool deselected = false;
        QObject::connect(bar, &SelectionBar::deselectRequested, bar, [&] { deselected = true; });
        QTest::mouseClick(deselect, Qt::LeftButton);
        EXPECT_TRUE(deselected);

        bar->setSymbolsOnly(true);
        for (VelmoButton* b : bar->buttons()) {
            EXPECT_TRUE(b->text().isEmpty());
            EXPECT_EQ(b->maximumWidth(), SelectionBar::symbolWidth);
        }
        // Leaving symbol mode must undo both changes, the emptied text and the width cap. The
        // button with the longest title is the one checked.
        bar->setSymbolsOnly(false);
        EXPECT_EQ(bar->button(BarAction::pasteInSequence)->text(), "Paste in Sequence");
        EXPECT_GT(bar->button(BarAction::pasteInSequence)->maximumWidth(), SelectionBar::symbolWidth);
    }

    // The result is the saved state to give the whole selection: one unsaved item is enough for
    // true, and only an entirely saved selection gives false. An empty selection has no target, so
    // it does not pass for "all saved".
    TEST(SelectionActionsTest, SaveSavesAllUnlessAllAreSaved)
    {
        const auto saved = [](Clip& c) { c.saved = true; };
        EXPECT_EQ(SelectionActions::saveTarget({ item("a"), item("b", saved) }), true);
        EXPECT_EQ(SelectionActions::saveTarget({ item("a"), item("b") }), true);
        EXPECT_EQ(SelectionActions::saveTarget({ item("a", saved), item("b", saved) }), false);
        EXPECT_EQ(SelectionActions::saveTarget({}), std::nullopt);
    }

    TEST(SelectionActionsTest, PinMenuHasHeadingBoardsWithDotsAndNewPinboard)
    {
        // The third field picks the dot colour. Index 2 is used as it is, and -1 comes out as
        // palette entry 8.
        const QList<Board> boards { { "b1", "Work", 2 }, { "b2", "Ideas", -1 } };
        QStringList calls;
        const QList<MenuEntry> rows = SelectionActions::pinMenuRows(
            3, boards, [&](const Board& b) { calls << b.id; }, [&] { calls << "new"; });
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows[0].title, "Pin 3 items to");
        EXPECT_TRUE(rows[0].heading);
        EXPECT_EQ(rows[1].title, "Work");
        EXPECT_EQ(rows[1].dotColor, BoardPalette::color(2));
        EXPECT_EQ(rows[2].title, "Ideas");
        EXPECT_EQ(rows[2].dotColor, BoardPalette::colors().at(8)) << "a negative index wraps";
        EXPECT_EQ(rows[3].title, "New Pinboard…");
        EXPECT_EQ(rows[3].symbol, "plus");
        for (const MenuEntry& row : rows) {
            EXPECT_TRUE(row.enabled);
            EXPECT_FALSE(row.checked);
            EXPECT_FALSE(row.destructive);
            EXPECT_TRUE(row.shortcut.isEmpty());
            // Every row must carry a callable action, the heading included, because calling an
            // empty function would throw. The heading's action adds nothing to `calls`, which the
            // final comparison shows.
            ASSERT_TRUE(row.action);
            row.action();
        }
        EXPECT_EQ(calls, (QStringList { "b1", "b2", "new" }));
    }

    // The title depends on the count alone. The detail switches to the warning as soon as one item
    // is saved, on a board, or has a reminder or an abbreviation, as in the third case, where only
    // "b" is saved.
    TEST(SelectionActionsTest, DeleteConfirmationNamesCountAndWhatIsKept)
    {
        const struct {
            const char* name;
            QList<Clip> items;
            const char* title;
            const char* detail;
        } cases[] = {
            { "one plain item", { item("a") }, "Delete this item?", "Your clipboard stays as it is" },
            { "two plain items", { item("a"), item("b") }, "Delete 2 items?", "Your clipboard stays as it is" },
            { "one of two saved", { item("a"), item("b", [](Clip& c) { c.saved = true; }) }, "Delete 2 items?",
                "Including saved and pinned ones" },
            { "pinned", { item("a", [](Clip& c) { c.boardIDs = { "b1" }; }) }, "Delete this item?",
                "Including saved and pinned ones" },
            { "with a reminder", { item("a", [](Clip& c) { c.reminder = QDateTime::currentDateTimeUtc(); }) },
                "Delete this item?", "Including saved and pinned ones" },
            { "with a text shortcut", { item("a", [](Clip& c) { c.abbreviation = QString("sig"); }) },
                "Delete this item?", "Including saved and pinned ones" },
        };
        for (const auto& c : cases) {
            int removed = 0;
            const auto confirmation = SelectionActions::deleteConfirmation(c.items, [&] { ++removed; });
            ASSERT_TRUE(confirmation) << c.name;
            EXPECT_EQ(confirmation->title, c.title) << c.name;
            EXPECT_EQ(confirmation->detail, c.detail) << c.name;
            // The confirmation is tied to the first item's card, also when two are selected.
            EXPECT_EQ(confirmation->cardID, "a") << c.name;
            EXPECT_EQ(confirmation->width, 240);
            ASSERT_EQ(confirmation->actions.size(), 2);
            const MenuEntry& del = confirmation->actions[0];
            const MenuEntry& cancel = confirmation->actions[1];
            EXPECT_EQ(del.title, "Delete");
            EXPECT_EQ(del.symbol, "trash");
            EXPECT_EQ(del.shortcut, "↵");
            EXPECT_TRUE(del.destructive);
            EXPECT_EQ(cancel.title, "Cancel");
            EXPECT_EQ(cancel.symbol, "xmark");
            EXPECT_EQ(cancel.shortcut, "esc");
            EXPECT_FALSE(cancel.destructive);
            // Cancel runs first, while the counter is still 0, so a removal wrongly attached to it
            // would show before Delete brings the count to 1.
            cancel.action();
            EXPECT_EQ(removed, 0) << "Cancel only dismisses";
            del.action();
            EXPECT_EQ(removed, 1);
        }
        // With nothing selected there is no confirmation to show.
        EXPECT_FALSE(SelectionActions::deleteConfirmation({}, [] {}));
    }

} // namespace
} // namespace velmo
