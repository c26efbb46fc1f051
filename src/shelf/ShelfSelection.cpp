/*
 * Gathers the ids of the new list into a set and drops from the selection whatever the set lacks.
 */
#include "shelf/ShelfSelection.h"

namespace velmo {

void ShelfSelection::reconcile(const QList<Clip>& clips)
{
    QSet<QString> present;
    present.reserve(clips.size());
    for (const Clip& clip : clips)
        present.insert(clip.id);
    if (!focusId.isEmpty() && !present.contains(focusId))
        focusId.clear();
    if (!anchorId.isEmpty() && !present.contains(anchorId))
        anchorId.clear();
    if (!pendingCollapse.isEmpty() && !present.contains(pendingCollapse))
        pendingCollapse.clear();
    // Comes after the focus check, so the fallback below can only select a card still listed.
    selectedIds.intersect(present);
    if (selectedIds.isEmpty() && !focusId.isEmpty())
        selectedIds.insert(focusId);
}

} // namespace velmo
