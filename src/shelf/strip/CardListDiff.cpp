/*
 * Compares the shown ids with a new list and decides how the strip follows. The search runs
 * forward to find the fewest edits, keeping its state after each round, then walks those states
 * back from the end, reading off one edit per round. When it gives up at the limit, plan falls
 * back to a reload.
 */
#include "shelf/strip/CardListDiff.h"

#include <algorithm>
#include <vector>

namespace velmo {

std::optional<CardListDiff::Difference> CardListDiff::difference(
    const QStringList& from, const QStringList& to, int limit)
{
    // Myers' greedy shortest edit script, bounded by `limit` edits. v[k + offset] holds the furthest x on
    // diagonal k; each round's array is kept to walk the path back.
    const int n = int(from.size());
    const int m = int(to.size());
    limit = std::max(limit, 0);
    // Removing everything and inserting everything takes n + m edits, so more rounds are never
    // needed.
    const int maxD = std::min(limit, n + m);
    // One spare slot at each end keeps k - 1 and k + 1 in range at the outermost diagonals.
    const int offset = maxD + 1;
    std::vector<int> v(size_t(2 * offset + 1), 0);
    std::vector<std::vector<int>> trace;
    trace.reserve(size_t(maxD + 1));

    int found = -1;
    for (int d = 0; d <= maxD && found < 0; ++d) {
        // Steps of two, so the neighbours read still hold the previous round's values.
        for (int k = -d; k <= d; k += 2) {
            int x;
            if (k == -d || (k != d && v[size_t(k - 1 + offset)] < v[size_t(k + 1 + offset)]))
                x = v[size_t(k + 1 + offset)]; // down: an insertion
            else
                x = v[size_t(k - 1 + offset)] + 1; // right: a removal
            int y = x - k;
            while (x < n && y < m && from.at(x) == to.at(y)) {
                ++x;
                ++y;
            }
            v[size_t(k + offset)] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
        trace.push_back(v);
    }
    if (found < 0)
        return std::nullopt;

    Difference result;
    int x = n;
    int y = m;
    for (int d = found; d > 0; --d) {
        const std::vector<int>& prev = trace[size_t(d - 1)];
        const int k = x - y;
        // Must make the same choice as the forward pass, or the walk leaves the path found. From
        // a, b to b, c it yields insertion 1, then removal 0.
        const bool down = k == -d || (k != d && prev[size_t(k - 1 + offset)] < prev[size_t(k + 1 + offset)]);
        const int prevK = down ? k + 1 : k - 1;
        const int prevX = prev[size_t(prevK + offset)];
        const int prevY = prevX - prevK;
        if (down)
            result.insertions.append(prevY);
        else
            result.removals.append(prevX);
        x = prevX;
        y = prevY;
    }
    // The walk met the edits last to first.
    std::reverse(result.removals.begin(), result.removals.end());
    std::reverse(result.insertions.begin(), result.insertions.end());
    return result;
}

CardListDiff::Update CardListDiff::plan(const QStringList& shownIds, const QString& shownScope,
    const QStringList& newIds, const QString& scope, bool visible, bool force)
{
    Update update;
    if (!force && scope == shownScope && visible) {
        if (shownIds == newIds)
            return update;
        // 60 changes still make a batch, 61 a reload.
        if (auto changes = difference(shownIds, newIds, maxAnimatedChanges)) {
            update.kind = Update::Kind::batch;
            update.changes = std::move(*changes);
            return update;
        }
        update.kind = Update::Kind::reload;
        return update;
    }
    update.kind = Update::Kind::reload;
    // A forced reload within the same scope gets no crossfade.
    update.crossfade = scope != shownScope && visible;
    return update;
}

} // namespace velmo
