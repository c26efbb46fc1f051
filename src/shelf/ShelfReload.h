#pragma once

#include "model/Board.h"
#include "model/Clip.h"
#include "model/ClipQuery.h"
#include "model/MascotState.h"
#include "shelf/selection/ShelfSelection.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

namespace velmo {

// The decisions of a shelf reload that depend on the model's state alone: which list is shown, the
// empty-state texts, the status line, the mascots' resting state and how the selection follows a new list.
namespace ShelfReload {

    // Names the list the shelf shows, independent of its contents; only ever compared for equality.
    QString scopeKey(const ClipQuery& query);

    struct EmptyTexts {
        QString title;
        QString detail;
        bool operator==(const EmptyTexts&) const = default;
    };
    // `filterActive`: a source application or a date limits the list. `saveKey`: the display text of the
    // save key binding.
    EmptyTexts emptyTexts(
        const ClipQuery& query, const QList<Board>& boards, bool capturing, bool filterActive, const QString& saveKey);

    // Whether the empty state offers to turn history on.
    bool showsEnableButton(const ClipQuery& query, bool listEmpty, bool capturing, bool demo);

    // The number of leading items copied after `cutoff`, counting stops at the first older one; none in a demo.
    int freshCount(const QList<Clip>& clips, const QDateTime& cutoff, bool demo);

    struct StatusInput {
        qint64 totalCount = 0;
        bool capturing = false;
        std::optional<QDateTime> pausedUntil;
        QString message;
        bool demo = false;
        int freshCount = 0;
        std::optional<QString> filterDescription;
        QDateTime now; // decides whether a pause ends today
        QLocale locale;
    };
    QString statusText(const StatusInput& input);
    // "Paused until " and the moment: the time alone when it falls on the day of `now`, else date and time.
    QString pausedUntilText(const QDateTime& until, const QDateTime& now, const QLocale& locale);

    MascotState restingState(bool demo, bool permissionsMissing, bool capturing);

    // Brings the selection in line with a new list. `oldFocusIndex`: where the focus stood in the list shown
    // before; `sameScope`: the list is the same one in a new state, so the focus may keep its place.
    void reconcile(
        ShelfSelection& selection, const QList<Clip>& clips, std::optional<int> oldFocusIndex, bool sameScope);

} // namespace ShelfReload

} // namespace velmo
