/*
 * Checks how a change from one list of card ids to another becomes removals and insertions. The
 * script from difference() is replayed and its length is held against an independent count, while
 * plan() is checked for when it picks a refresh, a batch or a full reload. Removals are offsets in
 * the old list and insertions are offsets in the new one, and replaying them relies on both being
 * in ascending order.
 */
#include "shelf/strip/CardListDiff.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <vector>

namespace velmo {
namespace {

    QStringList ids(int count, const QString& prefix = QStringLiteral("id"))
    {
        QStringList list;
        list.reserve(count);
        for (int i = 0; i < count; ++i)
            list.append(prefix + QString::number(i));
        return list;
    }

    // Applies an edit script: removals by old offsets, then insertions by new offsets.
    QStringList apply(const QStringList& from, const QStringList& to, const CardListDiff::Difference& diff)
    {
        // Removing from the highest offset down keeps the lower old offsets valid. Insertions then
        // go upwards: for [a, b] to [x, a, y], removing 1 leaves [a], inserting at 0 gives [x, a],
        // and only now does offset 2 exist for y.
        QStringList out = from;
        for (auto it = diff.removals.crbegin(); it != diff.removals.crend(); ++it)
            out.removeAt(*it);
        for (int offset : diff.insertions)
            out.insert(offset, to.at(offset));
        return out;
    }

    // The least number of removals plus insertions, by the longest common subsequence.
    int minimalChanges(const QStringList& a, const QStringList& b)
    {
        // Cell [i][j] holds the length for the tails that start at i and j, so the table is filled
        // from the end. The extra row and column of zeros stand for empty tails, which also covers
        // empty lists.
        std::vector<std::vector<int>> lcs(size_t(a.size() + 1), std::vector<int>(size_t(b.size() + 1), 0));
        for (qsizetype i = a.size() - 1; i >= 0; --i)
            for (qsizetype j = b.size() - 1; j >= 0; --j)
                lcs[size_t(i)][size_t(j)] = a[i] == b[j]
                    ? lcs[size_t(i + 1)][size_t(j + 1)] + 1
                    : std::max(lcs[size_t(i + 1)][size_t(j)], lcs[size_t(i)][size_t(j + 1)]);
        // Ids in the common subsequence stay and the others are removed or inserted. [1, 2, 3] to
        // [2, 3, 4] shares two, so 3 + 3 - 2 * 2 = 2 changes.
        return int(a.size() + b.size()) - 2 * lcs[0][0];
    }

    TEST(CardListDiffTest, DifferenceIsMinimalAndRebuildsTheNewList)
    {
        // The fixed seed gives the same lists on each run, so a failing round can be repeated.
        QRandomGenerator random(7);
        for (int round = 0; round < 300; ++round) {
            // Small alphabets give many repeats and crossings, where a careless script is not minimal.
            QStringList a, b;
            const int n = int(random.bounded(12)), m = int(random.bounded(12));
            for (int i = 0; i < n; ++i)
                a.append(QString::number(random.bounded(5)));
            for (int i = 0; i < m; ++i)
                b.append(QString::number(random.bounded(5)));
            // Each list has at most 11 ids, so no script needs more than 22 changes and the limit
            // of 100 is never what stops it.
            const auto diff = CardListDiff::difference(a, b, 100);
            ASSERT_TRUE(diff) << round;
            EXPECT_EQ(diff->size(), minimalChanges(a, b))
                << a.join(',').toStdString() << " -> " << b.join(',').toStdString();
            EXPECT_EQ(apply(a, b, *diff), b) << round;
            EXPECT_TRUE(std::is_sorted(diff->removals.begin(), diff->removals.end()));
            EXPECT_TRUE(std::is_sorted(diff->insertions.begin(), diff->insertions.end()));
        }
    }

    TEST(CardListDiffTest, DifferenceGivesUpBeyondTheLimit)
    {
        const QStringList old = ids(200);
        QStringList changed = old;
        // Offset 50 goes first, because removing 10 first would shift it. Both numbers are
        // therefore offsets in the old list, as the expected removals need.
        changed.removeAt(50);
        changed.removeAt(10);
        EXPECT_EQ(CardListDiff::difference(old, changed, 2)->removals, (QList<int> { 10, 50 }));
        // The limit is inclusive: the same two changes are accepted with a limit of 2 and given up
        // with 1.
        EXPECT_FALSE(CardListDiff::difference(old, changed, 1));
        EXPECT_FALSE(CardListDiff::difference(ids(3, "a"), ids(3, "b"), 5)); // needs 6
        EXPECT_EQ(CardListDiff::difference({}, {}, 0)->size(), 0);
        EXPECT_EQ(CardListDiff::difference({}, ids(2), 2)->insertions, (QList<int> { 0, 1 }));
    }

    // A list of 200 items as the model holds it, changed in the ways a history changes.
    struct PlanCase {
        const char* name;
        QStringList next;
        QString scope;
        bool visible;
        bool force;
        CardListDiff::Update::Kind kind;
        int insertions;
        int removals;
        bool crossfade;
    };

    TEST(CardListDiffTest, PlanFollowsTheSixtyChangeRuleAndTheScope)
    {
        using Kind = CardListDiff::Update::Kind;
        const QStringList shown = ids(200);
        const QString scope = QStringLiteral("all|false|false|false||||0.0");
        const QString other = QStringLiteral("text|false|false|false||||0.0");

        QStringList oneNew = shown;
        oneNew.prepend(QStringLiteral("fresh"));
        QStringList moved = shown; // a copied-again item moves to the front: one removal, one insertion
        moved.move(120, 0);
        // Drops ids from the front and puts new ones in their place, so the changes add up to
        // removed + added: 30 + 30 is the sixty that still makes a batch, and 31 + 30 is one too
        // many.
        auto replaced = [&](int removed, int added) {
            QStringList list = shown.mid(removed);
            list = ids(added, QStringLiteral("new")) + list;
            return list;
        };

        const PlanCase cases[] = {
            { "same ids", shown, scope, true, false, Kind::refresh, 0, 0, false },
            { "one new item", oneNew, scope, true, false, Kind::batch, 1, 0, false },
            { "a moved item", moved, scope, true, false, Kind::batch, 1, 1, false },
            { "sixty changes animate", replaced(30, 30), scope, true, false, Kind::batch, 30, 30, false },
            { "sixty-one reload", replaced(31, 30), scope, true, false, Kind::reload, 0, 0, false },
            { "everything new", ids(200, "other"), scope, true, false, Kind::reload, 0, 0, false },
            { "other list while shown", shown, other, true, false, Kind::reload, 0, 0, true },
            { "other list while hidden", oneNew, other, false, false, Kind::reload, 0, 0, false },
            { "hidden, same list", oneNew, scope, false, false, Kind::reload, 0, 0, false },
            { "forced, same list", shown, scope, true, true, Kind::reload, 0, 0, false },
        };
        for (const PlanCase& c : cases) {
            SCOPED_TRACE(c.name);
            const auto update = CardListDiff::plan(shown, scope, c.next, c.scope, c.visible, c.force);
            EXPECT_EQ(update.kind, c.kind);
            EXPECT_EQ(update.changes.insertions.size(), c.insertions);
            EXPECT_EQ(update.changes.removals.size(), c.removals);
            EXPECT_EQ(update.crossfade, c.crossfade);
        }
        // The table above checks only how many changes there are; this checks that the new item is
        // inserted at the front.
        const auto one = CardListDiff::plan(shown, scope, oneNew, scope, true, false);
        EXPECT_EQ(one.changes.insertions, QList<int> { 0 });
    }

    TEST(CardListDiffTest, LongHistoryWithOneCopyIsOneInsertion)
    {
        const QStringList shown = ids(100'000);
        QStringList next = shown;
        // The last item moves to the front, which is one removal at the old end and one insertion
        // at 0. A full table like the one in minimalChanges() would need about ten thousand
        // million cells for lists this long.
        next.move(99'999, 0);
        const auto update = CardListDiff::plan(shown, "s", next, "s", true, false);
        ASSERT_EQ(update.kind, CardListDiff::Update::Kind::batch);
        EXPECT_EQ(update.changes.removals, QList<int> { 99'999 });
        EXPECT_EQ(update.changes.insertions, QList<int> { 0 });
        // A wholesale change of a long list is given up after the limit, not worked out in full.
        EXPECT_EQ(CardListDiff::plan(shown, "s", ids(100'000, "x"), "s", true, false).kind,
            CardListDiff::Update::Kind::reload);
    }

} // namespace
} // namespace velmo
