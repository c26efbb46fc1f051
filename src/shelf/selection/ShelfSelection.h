#pragma once

#include "model/Clip.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace velmo {

// A press on a card as the selection reads it.
struct CardClick {
    bool secondary = false; // the right button
    bool shift = false;
    bool command = false; // Ctrl on this desktop
    int clickCount = 1; // 2 for the second press of a double click
};

// The shelf's selection. Ids refer to items of the model's current list; an empty string means "none".
// Positions and ranges follow the order of the list the operations are given (the model's loaded items).
struct ShelfSelection {
    QSet<QString> selectedIds;
    QString focusId;
    QString anchorId;
    // A click inside a multi-selection collapses it to that card on mouse-up unless a drag started.
    QString pendingCollapse;

    bool operator==(const ShelfSelection&) const = default;

    // What a click on a card asks of its owner besides the new selection.
    enum class ClickEffect {
        none, // nothing changed
        selected, // show the selection and give the card strip the keyboard focus
        pendingCollapse, // show the selection (the focus moved); a release without a drag narrows it
        paste, // the second press of a double click: copy and paste that one item
    };
    // How many items from the end of the loaded list the focus must come before more history is loaded.
    static constexpr int loadMoreWithin = 8;

    // The position of the item in `clips`; none for an empty id or an item that is not loaded.
    static std::optional<int> indexOf(const QString& id, const QList<Clip>& clips);
    // The selected items that are loaded, in list order. Selected ids of items no longer loaded are left out.
    QList<Clip> selectedClips(const QList<Clip>& clips) const;
    // The selected items, else the focused item alone, else nothing.
    QList<Clip> targets(const QList<Clip>& clips) const;
    // The loaded item with the focus, if any.
    std::optional<Clip> focusedClip(const QList<Clip>& clips) const;
    bool isMulti() const { return selectedIds.size() > 1; }

    // One item selected, with focus and anchor on it.
    void selectOnly(const QString& id);
    // A press on the card of `clip` with the click's modifiers.
    ClickEffect click(const Clip& clip, const CardClick& press, const QList<Clip>& clips);
    // The mouse went up on a card without a drag: narrows to it when it is the pending card.
    bool release(const QString& id);
    // A drag of cards started: the selection stays whole.
    void dragStarted() { pendingCollapse.clear(); }
    // Every loaded item; false (and nothing changed) when none is loaded.
    bool selectAll(const QList<Clip>& clips);
    // The deselect button and the Escape key: the focused item alone; false without a focus.
    bool narrowToFocus();

    struct Move {
        int position; // where the focus is now
        bool loadMore; // the focus is among the last loaded items: ask for the next page
    };
    // Moves the focus by `delta` positions, clamped to the loaded list; with `extend` the range from the
    // anchor (set from the focus when there is none) to the new focus is selected. Nothing on an empty list.
    std::optional<Move> moveFocus(int delta, bool extend, const QList<Clip>& clips);
};

} // namespace velmo
