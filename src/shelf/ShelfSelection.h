#pragma once

#include "model/Clip.h"

#include <QList>
#include <QSet>
#include <QString>

namespace velmo {

// The shelf's selection. Ids refer to items of the model's current list; an empty string means "none".
struct ShelfSelection {
    QSet<QString> selectedIds;
    QString focusId;
    QString anchorId;
    // A click inside a multi-selection collapses it to that card on mouse-up unless a drag started.
    QString pendingCollapse;

    bool operator==(const ShelfSelection&) const = default;

    // Keeps only ids of `clips`: focus and anchor are cleared when their item is gone, the selection drops
    // vanished items and falls back to the focused item when nothing else is left.
    void reconcile(const QList<Clip>& clips);
};

} // namespace velmo
