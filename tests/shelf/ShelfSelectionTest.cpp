/*
 * Checks the rules by which clicks, key moves and commands change a shelf's selection, with no
 * widgets involved. A selection is a plain value that holds ids, not clips, so each operation is
 * given the loaded list to find positions, ranges and vanished items. The tests build a value,
 * apply one operation and compare the complete result as well as the answer returned. A press may
 * only note that a collapse is due; the release that follows carries it out, unless a drag came in
 * between.
 */
#include "shelf/selection/ShelfSelection.h"

#include "support/TestPayloads.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

    using test::clipsWithIds;
    using Effect = ShelfSelection::ClickEffect;

    // The loaded list of every transition case: positions 0 to 4.
    const QList<Clip> kList = clipsWithIds({ "a", "b", "c", "d", "e" });

    // The braces of a selection run in this order: selected ids, focused id, anchor id, and the id
    // of the pressed card whose collapse waits for the release.
    struct ClickCase {
        const char* name;
        ShelfSelection before;
        QString card;
        CardClick press;
        Effect effect;
        ShelfSelection after;
    };

    TEST(ShelfSelectionTest, ClicksFollowTheTransitionTable)
    {
        // The fields run secondary button, shift, command, click count. The case names say ctrl
        // where the variables say command.
        const CardClick plain {};
        const CardClick shift { false, true, false, 1 };
        const CardClick command { false, false, true, 1 };
        const CardClick shiftCommand { false, true, true, 1 };
        const CardClick secondary { true, false, false, 1 };
        const CardClick second { false, false, false, 2 };
        // A shift click keeps the anchor: from b to d it selects b, c, d with the focus on d and
        // the anchor still b. A ctrl click moves the anchor to the clicked card even when it
        // removes it: c taken out of a, c, e leaves the anchor on c and the focus on a. An anchor
        // that is not in the list cannot span a range, so the click counts as plain and also
        // sweeps out the stale x.
        const ClickCase cases[] = {
            { "plain click on an unselected card", { { "a", "b" }, "a", "a", "" }, "d", plain, Effect::selected,
                { { "d" }, "d", "d", "" } },
            { "plain click on the only selected card", { { "b" }, "b", "b", "" }, "b", plain, Effect::selected,
                { { "b" }, "b", "b", "" } },
            { "plain press inside a multi-selection defers the collapse", { { "a", "b", "c" }, "a", "a", "" }, "c",
                plain, Effect::pendingCollapse, { { "a", "b", "c" }, "c", "a", "c" } },
            { "double click pastes and leaves the selection", { { "a", "c" }, "a", "a", "" }, "c", second,
                Effect::paste, { { "a", "c" }, "a", "a", "" } },
            { "ctrl adds an unselected card", { { "a" }, "a", "a", "" }, "c", command, Effect::selected,
                { { "a", "c" }, "c", "c", "" } },
            { "ctrl on the only selected card keeps it", { { "b" }, "b", "b", "" }, "b", command, Effect::selected,
                { { "b" }, "b", "b", "" } },
            { "ctrl removes the focused card, focus to first remaining in list order",
                { { "a", "c", "e" }, "c", "a", "" }, "c", command, Effect::selected, { { "a", "e" }, "a", "c", "" } },
            { "ctrl removes an unfocused card, focus stays", { { "a", "c", "e" }, "e", "a", "" }, "c", command,
                Effect::selected, { { "a", "e" }, "e", "c", "" } },
            { "shift selects the range from the anchor", { { "b" }, "b", "b", "" }, "d", shift, Effect::selected,
                { { "b", "c", "d" }, "d", "b", "" } },
            { "shift range runs backwards too", { { "d" }, "d", "d", "" }, "a", shift, Effect::selected,
                { { "a", "b", "c", "d" }, "a", "d", "" } },
            { "shift without an anchor starts at the focus", { { "c" }, "c", "", "" }, "e", shift, Effect::selected,
                { { "c", "d", "e" }, "e", "", "" } },
            { "shift with nothing to start from is a plain click", {}, "c", shift, Effect::selected,
                { { "c" }, "c", "c", "" } },
            { "shift with an anchor no longer loaded is a plain click", { { "x", "b" }, "b", "x", "" }, "d", shift,
                Effect::selected, { { "d" }, "d", "d", "" } },
            { "shift and ctrl with nothing to start from is a ctrl click", { { "a" }, "", "", "" }, "c", shiftCommand,
                Effect::selected, { { "a", "c" }, "c", "c", "" } },
            { "secondary click inside the selection keeps it", { { "a", "b" }, "a", "a", "" }, "b", secondary,
                Effect::none, { { "a", "b" }, "a", "a", "" } },
            { "secondary click outside selects that card alone", { { "a", "b" }, "a", "a", "" }, "d", secondary,
                Effect::selected, { { "d" }, "d", "d", "" } },
        };
        for (const ClickCase& c : cases) {
            // click changes the value in place, so it works on a copy and the table stays as
            // written.
            ShelfSelection selection = c.before;
            // The position is used unchecked: a card named in the table must be one of the five in
            // kList.
            const Clip card = kList.at(*ShelfSelection::indexOf(c.card, kList));
            EXPECT_EQ(selection.click(card, c.press, kList), c.effect) << c.name;
            EXPECT_EQ(selection, c.after) << c.name;
        }
    }

    // Pressing a card of a multi-selection must not narrow it yet, since the press may be the
    // start of a drag of them all.
    TEST(ShelfSelectionTest, PendingCollapseNarrowsOnReleaseUnlessADragStarted)
    {
        ShelfSelection selection { { "a", "b", "c" }, "a", "a", "" };
        ASSERT_EQ(selection.click(kList.at(1), {}, kList), Effect::pendingCollapse);
        // A release elsewhere does nothing and does not use up the pending collapse, as the next
        // line shows.
        EXPECT_FALSE(selection.release("c")) << "released on another card";
        EXPECT_TRUE(selection.release("b"));
        EXPECT_EQ(selection, (ShelfSelection { { "b" }, "b", "b", "" }));

        selection = { { "a", "b", "c" }, "a", "a", "" };
        selection.click(kList.at(1), {}, kList);
        // Forgets the pending collapse, so the release at the drag's end finds nothing to do.
        selection.dragStarted();
        EXPECT_FALSE(selection.release("b"));
        EXPECT_EQ(selection.selectedIds, (QSet<QString> { "a", "b", "c" })) << "a drag carries the whole selection";
    }

    // A negative delta moves towards the start. The last field tells whether the move should ask
    // for another page.
    struct MoveCase {
        const char* name;
        ShelfSelection before;
        int delta;
        bool extend;
        ShelfSelection after;
        bool loadMore;
    };

    TEST(ShelfSelectionTest, FocusMovesSelectAndLoadMoreNearTheEnd)
    {
        // Twelve items: the last eight (positions 4 to 11) ask for the next page.
        QStringList ids;
        for (int i = 0; i < 12; ++i)
            ids.append(QString::number(i));
        // Each id equals its position, so the ids in the table can be read as indices.
        const QList<Clip> list = clipsWithIds(ids);
        // A missing focus counts as position 0 before the move, so a delta of 1 lands on item 1.
        // Loading depends on where the move ends: 12 - 8 = 4, so going from 2 to 3 asks for
        // nothing and going from 3 to 4 does. At 11 the focus is held, yet the request still goes
        // out. Extending without an anchor stores the old focus as one, while an anchor that is
        // gone is left as it is.
        const MoveCase cases[] = {
            { "no focus starts at the first item", {}, 1, false, { { "1" }, "1", "1", "" }, false },
            { "left at the start stays", { { "0" }, "0", "0", "" }, -1, false, { { "0" }, "0", "0", "" }, false },
            { "right before the last eight", { { "2" }, "2", "2", "" }, 1, false, { { "3" }, "3", "3", "" }, false },
            { "right into the last eight loads more", { { "3" }, "3", "3", "" }, 1, false, { { "4" }, "4", "4", "" },
                true },
            { "right at the last item stays and loads more", { { "11" }, "11", "11", "" }, 1, false,
                { { "11" }, "11", "11", "" }, true },
            { "extend from the anchor", { { "2" }, "2", "2", "" }, 1, true, { { "2", "3" }, "3", "2", "" }, false },
            { "extend without an anchor takes the focus", { { "3" }, "3", "", "" }, -2, true,
                { { "1", "2", "3" }, "1", "3", "" }, false },
            { "extend with an anchor no longer loaded starts at the focus", { { "2" }, "2", "gone", "" }, 1, true,
                { { "2", "3" }, "3", "gone", "" }, false },
            { "a plain move collapses a range", { { "1", "2", "3" }, "3", "1", "" }, 1, false,
                { { "4" }, "4", "4", "" }, true },
        };
        for (const MoveCase& c : cases) {
            ShelfSelection selection = c.before;
            const auto move = selection.moveFocus(c.delta, c.extend, list);
            ASSERT_TRUE(move.has_value()) << c.name;
            EXPECT_EQ(move->loadMore, c.loadMore) << c.name;
            EXPECT_EQ(selection, c.after) << c.name;
        }
        ShelfSelection empty { { "x" }, "x", "x", "" };
        // With nothing loaded there is no position to move to: no result comes back, and even a
        // stale selection stays untouched.
        EXPECT_FALSE(empty.moveFocus(1, false, {}).has_value());
        EXPECT_EQ(empty, (ShelfSelection { { "x" }, "x", "x", "" }));
    }

    TEST(ShelfSelectionTest, SelectAllTakesLoadedItemsAndDeselectNarrowsToFocus)
    {
        ShelfSelection selection { {}, "c", "", "" };
        ASSERT_TRUE(selection.selectAll(kList));
        EXPECT_EQ(selection.selectedIds.size(), 5);
        // The anchor goes to the first loaded item although the focus stays on c, so the two may
        // differ after selecting everything.
        EXPECT_EQ(selection.anchorId, "a");
        EXPECT_EQ(selection.focusId, "c") << "an existing focus stays";

        ShelfSelection none;
        ASSERT_TRUE(none.selectAll(kList));
        EXPECT_EQ(none.focusId, "a");
        EXPECT_FALSE(none.selectAll({})) << "nothing loaded";

        EXPECT_TRUE(selection.narrowToFocus());
        EXPECT_EQ(selection, (ShelfSelection { { "c" }, "c", "c", "" }));
        ShelfSelection unfocused { { "a", "b" }, "", "", "" };
        // Without a focus there is nothing to narrow to, so the call reports false and keeps both
        // cards selected.
        EXPECT_FALSE(unfocused.narrowToFocus());
        EXPECT_EQ(unfocused.selectedIds.size(), 2);
    }

    TEST(ShelfSelectionTest, ActionsSeeOnlyLoadedItemsInListOrder)
    {
        // "x" was deleted while still selected; "e" came into the selection before "b".
        const ShelfSelection selection { { "e", "x", "b" }, "x", "b", "" };
        // The ids are kept in a set, which has no order. Order comes from walking the list, which
        // also leaves out x.
        EXPECT_EQ(idsOf(selection.selectedClips(kList)), (QStringList { "b", "e" }));
        EXPECT_EQ(idsOf(selection.targets(kList)), (QStringList { "b", "e" }));
        EXPECT_FALSE(selection.focusedClip(kList).has_value()) << "the focused item is gone";

        const ShelfSelection focusOnly { { "x" }, "d", "", "" };
        // Targets fall back to the focus when no selected item is loaded: x is gone, so d stands
        // in for it.
        EXPECT_EQ(idsOf(focusOnly.targets(kList)), (QStringList { "d" })) << "the focused item alone";
        const ShelfSelection gone { { "x" }, "x", "", "" };
        // With the selected and the focused item both gone the result is empty, so a caller must
        // be ready for no targets.
        EXPECT_TRUE(gone.targets(kList).isEmpty());
        EXPECT_FALSE(ShelfSelection::indexOf({}, kList).has_value());
    }

} // namespace
} // namespace velmo
