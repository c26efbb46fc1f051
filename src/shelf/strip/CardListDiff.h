#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmo {

// How the card strip follows a new history list: the ordered difference of the shown ids from the new ids,
// and the choice between refreshing the visible cards, an animated batch and a full reload.
class CardListDiff {
public:
    // Up to this many insertions plus removals are animated; more reload the strip.
    static constexpr int maxAnimatedChanges = 60;

    // A minimal edit script: removals at offsets of the old list, insertions at offsets of the new list,
    // each ascending.
    struct Difference {
        QList<int> removals;
        QList<int> insertions;
        int size() const { return int(removals.size() + insertions.size()); }
        bool operator==(const Difference&) const = default;
    };

    // The smallest set of removals and insertions that turns `from` into `to` (ids are compared as strings),
    // or none when it needs more than `limit` changes. Costs O((n + m) · limit) at most, so a large change
    // of a long list is given up early instead of being worked out in full.
    static std::optional<Difference> difference(const QStringList& from, const QStringList& to, int limit);

    struct Update {
        enum class Kind {
            refresh, // same ids in the same order: re-fill the visible cards only
            batch, // animated removals and insertions
            reload, // replace the strip's contents
        };
        Kind kind = Kind::refresh;
        Difference changes; // for a batch
        bool crossfade = false; // for a reload: a switch to another list while the shelf shows
    };

    // The update for a new list. A shown shelf keeps its list in place while the scope is unchanged and the
    // update is not forced; everything else reloads.
    static Update plan(const QStringList& shownIds, const QString& shownScope, const QStringList& newIds,
        const QString& scope, bool visible, bool force);
};

} // namespace velmo
