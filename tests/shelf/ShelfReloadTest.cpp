/*
 * Pins down the rules a shelf follows when its list is loaded again, by calling ShelfReload's
 * functions with plain values, so no window or stored clips are needed. The key of a query tells
 * whether the list is still the same one, and that answer decides how far the old selection and
 * focus carry over. Other functions choose what an empty list says, the status line, the count of
 * new items and the mascot's state. Most checks are tables of named cases, where a row's name
 * appears in a failure through SCOPED_TRACE.
 */
#include "shelf/ShelfReload.h"

#include "support/TestPayloads.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

    using test::clipsWithIds;

    TEST(ShelfReloadTest, ScopeKeyNamesTheListNotItsPage)
    {
        ClipQuery all;
        // An unset start time still fills its field, as 0.0, and unset text, board and source
        // leave empty fields between the bars.
        EXPECT_EQ(ShelfReload::scopeKey(all), "all|false|false|false||||0.0");

        ClipQuery filtered;
        filtered.kind = ClipKind::link;
        filtered.codeOnly = true;
        filtered.snippetsOnly = true;
        filtered.savedOnly = true;
        // The bar in the search text enters the key unescaped, so the key serves for comparing
        // whole strings and can't be split back into fields.
        filtered.text = QStringLiteral("a|b");
        filtered.boardID = QStringLiteral("B1");
        filtered.sourceID = QStringLiteral("firefox");
        // The time is written in seconds with one decimal: 1765900000500 ms becomes 1765900000.5,
        // and a whole second keeps its .0.
        filtered.since = QDateTime::fromMSecsSinceEpoch(1'765'900'000'500, Qt::UTC);
        EXPECT_EQ(ShelfReload::scopeKey(filtered), "link|true|true|true|a|b|B1|firefox|1765900000.5");
        filtered.since = QDateTime::fromSecsSinceEpoch(1'765'900'000, Qt::UTC);
        EXPECT_EQ(ShelfReload::scopeKey(filtered), "link|true|true|true|a|b|B1|firefox|1765900000.0");

        ClipQuery paged = all; // paging and order are not part of the list's name
        paged.offset = 80;
        paged.limit = 160;
        paged.orderByCreated = true;
        EXPECT_EQ(ShelfReload::scopeKey(paged), ShelfReload::scopeKey(all));
    }

    TEST(ShelfReloadTest, EmptyStateTextsAndButtonByCase)
    {
        const QList<Board> boards { { QStringLiteral("B1"), QStringLiteral("Work"), 2 } };
        struct Case {
            const char* name;
            ClipQuery query;
            bool capturing;
            bool filterActive;
            QString title;
            bool button; // with an empty list, not a demo
        };
        // Each row changes a fresh default query, so no setting leaks from one case into the next.
        auto query = [](auto change) {
            ClipQuery q;
            change(q);
            return q;
        };
        // The order of the rules shows where several apply. Search text or an active filter gives
        // "No matches" before any tab is considered. A board id is looked up in the list for its
        // name; an unknown id gets the general title, yet still counts as a board for the button,
        // which stays hidden. With capture off, the button shows for the full list and for a type
        // tab, but not for a search, a board or the saved tab.
        const Case cases[] = {
            { "all, capture on", {}, true, false, "Nothing copied yet", false },
            { "all, capture off", {}, false, false, "Clipboard history is off", true },
            { "search wins over the tab", query([](ClipQuery& q) { q.text = "x", q.savedOnly = true; }), false, false,
                "No matches", false },
            { "source filter", {}, true, true, "No matches", false },
            { "pinboard", query([](ClipQuery& q) { q.boardID = "B1"; }), true, false, "Work is empty", false },
            { "deleted pinboard falls through", query([](ClipQuery& q) { q.boardID = "gone"; }), false, false,
                "Clipboard history is off", false },
            { "shortcuts", query([](ClipQuery& q) { q.snippetsOnly = true; }), true, false, "No text shortcuts yet",
                false },
            { "saved, capture off", query([](ClipQuery& q) { q.savedOnly = true; }), false, false, "Nothing saved yet",
                false },
            { "type tab, capture off", query([](ClipQuery& q) { q.kind = ClipKind::image; }), false, false,
                "Nothing here yet", true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const auto texts = ShelfReload::emptyTexts(c.query, boards, c.capturing, c.filterActive, "Ctrl+S");
            EXPECT_EQ(texts.title, c.title);
            EXPECT_EQ(ShelfReload::showsEnableButton(c.query, true, c.capturing, false), c.button);
        }
        EXPECT_EQ(ShelfReload::emptyTexts({}, {}, false, false, "").detail,
            "Velmo keeps a private history on this computer. Nothing leaves it.");
        // The shortcut's label is passed in by the caller and placed in the sentence, so the hint
        // follows whatever keys are given.
        ClipQuery saved;
        saved.savedOnly = true;
        EXPECT_EQ(ShelfReload::emptyTexts(saved, {}, true, false, "Ctrl+S").detail,
            "Press Ctrl+S on a card to keep it here.");
        EXPECT_FALSE(ShelfReload::showsEnableButton({}, false, false, false)); // a list to show
        EXPECT_FALSE(ShelfReload::showsEnableButton({}, true, false, true)); // a demo
    }

    TEST(ShelfReloadTest, StatusLineTexts)
    {
        // A fixed time and locale keep the expected texts independent of the computer's clock and
        // language. An end of pause on the same day, 15:00 plus 3600 s, shows just 4:00 PM; one on
        // the next day shows the date too.
        const QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(15, 0));
        auto input = [&](auto change) {
            ShelfReload::StatusInput in;
            in.totalCount = 1;
            in.capturing = true;
            in.now = now;
            in.locale = QLocale(QLocale::English, QLocale::UnitedStates);
            change(in);
            return in;
        };
        struct Case {
            const char* name;
            ShelfReload::StatusInput input;
            QString text;
        };
        const Case cases[] = {
            { "one item", input([](auto&) {}), "1 item · Recording in Velmo" },
            { "two items", input([](auto& in) { in.totalCount = 2; }), "2 items · Recording in Velmo" },
            { "paused", input([](auto& in) { in.capturing = false; }), "1 item · Paused" },
            { "new items", input([](auto& in) { in.freshCount = 3; }), "1 item · Recording in Velmo · 3 new" },
            { "filtered", input([](auto& in) { in.filterDescription = "Firefox"; }),
                "1 item · Recording in Velmo · Filtered: Firefox" },
            { "message replaces everything",
                input([](auto& in) { in.message = "Disk full", in.freshCount = 3, in.filterDescription = "Firefox"; }),
                "Disk full" },
            { "demo keeps the filter",
                input([](auto& in) { in.demo = true, in.freshCount = 3, in.filterDescription = "Today"; }),
                "Design preview · sample cards only · Filtered: Today" },
            { "paused until today", input([&](auto& in) { in.capturing = false, in.pausedUntil = now.addSecs(3600); }),
                "1 item · Paused until 4:00 PM" },
            { "paused until tomorrow",
                input([&](auto& in) { in.capturing = false, in.pausedUntil = now.addDays(1).addSecs(3600); }),
                "1 item · Paused until Dec 17, 2026, 4:00 PM" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Some locale data puts a narrow no-break space (U+202F) before AM and PM, so it is
            // turned into a plain space before comparing.
            EXPECT_EQ(ShelfReload::statusText(c.input).replace(QChar(0x202F), ' '), c.text);
        }
    }

    TEST(ShelfReloadTest, FreshItemsAreTheLeadingRunNewerThanTheCutoff)
    {
        const QDateTime cutoff = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
        QList<Clip> clips = clipsWithIds({ "a", "b", "c", "old", "newer" });
        // Counting stops at the first clip not newer than the cutoff. 1003, 1002 and 1001 count,
        // 1000 equals the cutoff and ends the run, and 1005 behind it is not reached, which gives
        // 3.
        const int seconds[] = { 1003, 1002, 1001, 1000, 1005 };
        for (int i = 0; i < clips.size(); ++i)
            clips[i].lastCopied = QDateTime::fromSecsSinceEpoch(seconds[i], Qt::UTC);
        EXPECT_EQ(ShelfReload::freshCount(clips, cutoff, false), 3);
        EXPECT_EQ(ShelfReload::freshCount(clips, cutoff, true), 0);
        EXPECT_EQ(ShelfReload::freshCount({}, cutoff, false), 0);
    }

    TEST(ShelfReloadTest, MascotRestingState)
    {
        // The flags rank from left to right: the first gives idle even with the second set, the
        // second gives attention even with the third set, the third alone gives idle, and none
        // gives paused.
        EXPECT_EQ(ShelfReload::restingState(true, true, false), MascotState::idle);
        EXPECT_EQ(ShelfReload::restingState(false, true, true), MascotState::attention);
        EXPECT_EQ(ShelfReload::restingState(false, false, true), MascotState::idle);
        EXPECT_EQ(ShelfReload::restingState(false, false, false), MascotState::paused);
    }

    TEST(ShelfReloadTest, SelectionFollowsTheNewList)
    {
        struct Case {
            const char* name;
            ShelfSelection before;
            QStringList list;
            // Where the focused clip stood in the old list, counted from 0, or empty if there is
            // no such place.
            std::optional<int> oldFocusIndex;
            bool sameScope;
            ShelfSelection after;
        };
        // Ids missing from the new list are dropped first. If some selected clips remain, a lost
        // focus goes to the first of them in list order: b before c, whatever the old index. If
        // none remain, the old index picks the clip in the same list, held to its end: 2 in a, b,
        // d, e gives d, and 4 in a, b gives b. Another list starts at its first clip. A lost
        // anchor moves to the focus, while an empty one stays empty.
        const Case cases[] = {
            { "focus removed: the item now at its place", { { "c" }, "c", "c", "" }, { "a", "b", "d", "e" }, 2, true,
                { { "d" }, "d", "d", "" } },
            { "last removed: the new last item", { { "e" }, "e", "", "" }, { "a", "b" }, 4, true,
                { { "b" }, "b", "", "" } },
            { "selection gone, focus kept", { { "x", "y", "b" }, "b", "x", "" }, { "a", "b" }, 1, true,
                { { "b" }, "b", "b", "" } },
            { "focus moves to the first selected in list order", { { "c", "b" }, "gone", "c", "" }, { "a", "b", "c" },
                0, true, { { "b", "c" }, "b", "c", "" } },
            { "other list: the first item", {}, { "a", "b" }, std::nullopt, false, { { "a" }, "a", "", "" } },
            { "other list ignores the old place", { { "q" }, "q", "", "" }, { "a", "b", "c" }, 2, false,
                { { "a" }, "a", "", "" } },
            { "empty list", { { "a" }, "a", "a", "a" }, {}, 0, true, { {}, "", "", "" } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // reconcile changes the selection in place, so it works on a copy of the constant row.
            ShelfSelection selection = c.before;
            ShelfReload::reconcile(selection, clipsWithIds(c.list), c.oldFocusIndex, c.sameScope);
            EXPECT_EQ(selection.selectedIds, c.after.selectedIds);
            EXPECT_EQ(selection.focusId, c.after.focusId);
            EXPECT_EQ(selection.anchorId, c.after.anchorId);
            EXPECT_EQ(selection.pendingCollapse, c.after.pendingCollapse);
        }
    }

} // namespace
} // namespace velmo
