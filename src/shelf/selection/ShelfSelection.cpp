/*
 * Turns presses, key steps and commands into a new set of selected ids with its focus and anchor.
 * The list is passed in on each call and ids are looked up in it by a linear search, so an id
 * whose item has gone finds no position. The anchor is the fixed end of a range, the focus its
 * moving end. A plain press inside a multi-selection is settled only later, by release or
 * dragStarted.
 */
#include "shelf/selection/ShelfSelection.h"

#include <algorithm>

namespace velmo {

std::optional<int> ShelfSelection::indexOf(const QString& id, const QList<Clip>& clips)
{
    if (id.isEmpty())
        return std::nullopt;
    for (int i = 0; i < clips.size(); ++i) {
        if (clips.at(i).id == id)
            return i;
    }
    return std::nullopt;
}

QList<Clip> ShelfSelection::selectedClips(const QList<Clip>& clips) const
{
    QList<Clip> chosen;
    if (selectedIds.isEmpty())
        return chosen;
    // Walks the list, not the set, because QSet keeps no order.
    for (const Clip& clip : clips) {
        if (selectedIds.contains(clip.id))
            chosen.append(clip);
    }
    return chosen;
}

QList<Clip> ShelfSelection::targets(const QList<Clip>& clips) const
{
    QList<Clip> chosen = selectedClips(clips);
    // Also reached when ids are selected but none of them is loaded.
    if (chosen.isEmpty()) {
        if (auto focused = focusedClip(clips))
            chosen.append(*focused);
    }
    return chosen;
}

std::optional<Clip> ShelfSelection::focusedClip(const QList<Clip>& clips) const
{
    if (auto i = indexOf(focusId, clips))
        return clips.at(*i);
    return std::nullopt;
}

void ShelfSelection::selectOnly(const QString& id)
{
    selectedIds = { id };
    focusId = id;
    anchorId = id;
}

ShelfSelection::ClickEffect ShelfSelection::click(const Clip& clip, const CardClick& press, const QList<Clip>& clips)
{
    if (press.secondary) {
        // The context menu acts on the whole selection when the card is part of it.
        if (selectedIds.contains(clip.id))
            return ClickEffect::none;
        selectOnly(clip.id);
        return ClickEffect::selected;
    }
    // Tested before Ctrl, so with both held a loaded range wins. The anchor stays put: from anchor
    // 2, a click at 5 selects 2 to 5, then one at 0 selects 0 to 2.
    if (press.shift) {
        const std::optional<int> a = indexOf(anchorId.isEmpty() ? focusId : anchorId, clips);
        const std::optional<int> c = indexOf(clip.id, clips);
        if (a && c) {
            selectedIds.clear();
            for (int i = std::min(*a, *c); i <= std::max(*a, *c); ++i)
                selectedIds.insert(clips.at(i).id);
            focusId = clip.id;
            return ClickEffect::selected;
        }
        // Without a loaded start the click counts as if Shift were not held.
    }
    if (press.command) {
        // The last selected card cannot be toggled off; it takes the other branch, where inserting
        // it again changes nothing.
        if (selectedIds.contains(clip.id) && selectedIds.size() > 1) {
            selectedIds.remove(clip.id);
            if (focusId == clip.id) {
                // The focus passes to the first card in list order that is still selected, or
                // stays empty when none of those is loaded.
                focusId.clear();
                for (const Clip& item : clips) {
                    if (selectedIds.contains(item.id)) {
                        focusId = item.id;
                        break;
                    }
                }
            }
        } else {
            selectedIds.insert(clip.id);
            focusId = clip.id;
        }
        anchorId = clip.id;
        return ClickEffect::selected;
    }
    if (press.clickCount == 2)
        return ClickEffect::paste; // the first press already selected the card
    // The set stays whole here so that a drag can still carry all of it.
    if (selectedIds.size() > 1 && selectedIds.contains(clip.id)) {
        pendingCollapse = clip.id;
        focusId = clip.id;
        return ClickEffect::pendingCollapse;
    }
    selectOnly(clip.id);
    return ClickEffect::selected;
}

bool ShelfSelection::release(const QString& id)
{
    if (pendingCollapse.isEmpty() || pendingCollapse != id)
        return false;
    // Cleared first, as selectOnly leaves it alone and a second release would narrow again.
    pendingCollapse.clear();
    selectOnly(id);
    return true;
}

bool ShelfSelection::selectAll(const QList<Clip>& clips)
{
    if (clips.isEmpty())
        return false;
    selectedIds.clear();
    selectedIds.reserve(clips.size());
    for (const Clip& clip : clips)
        selectedIds.insert(clip.id);
    anchorId = clips.first().id;
    if (focusId.isEmpty())
        focusId = clips.first().id;
    return true;
}

bool ShelfSelection::narrowToFocus()
{
    if (focusId.isEmpty())
        return false;
    selectOnly(focusId);
    return true;
}

std::optional<ShelfSelection::Move> ShelfSelection::moveFocus(int delta, bool extend, const QList<Clip>& clips)
{
    if (clips.isEmpty())
        return std::nullopt;
    const int count = int(clips.size());
    // A focus that is not loaded counts as position 0.
    const int current = indexOf(focusId, clips).value_or(0);
    // With 10 items and the focus at 8, a delta of 5 stops at 9.
    const int target = std::clamp(current + delta, 0, count - 1);
    const QString targetId = clips.at(target).id;
    if (extend) {
        if (anchorId.isEmpty())
            anchorId = focusId;
        // With the anchor at 4 and the focus at 6, a delta of -3 selects 3 to 4.
        const int a = indexOf(anchorId, clips).value_or(current);
        selectedIds.clear();
        for (int i = std::min(a, target); i <= std::max(a, target); ++i)
            selectedIds.insert(clips.at(i).id);
        focusId = targetId;
    } else {
        selectOnly(targetId);
    }
    // With 20 items this is true from position 12 on.
    return Move { target, target >= count - loadMoreWithin };
}

} // namespace velmo
