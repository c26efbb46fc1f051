#pragma once

#include "model/Board.h"
#include "model/Clip.h"
#include "model/ShelfEdge.h"
#include "theme/MenuEntry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace velmo {

// What the selection bar offers and the texts of what it asks: its buttons, its count, the pin menu and the
// delete confirmation, as data for the bar and the popovers to show.
namespace SelectionActions {
    enum class Action { copy, plainCopy, save, pin, pasteInSequence, moodboard, remove };

    struct Button {
        Action action;
        QString title;
        QString symbol;
        QString toolTip;
        bool destructive = false;
    };
    // The bar's titled buttons, in order.
    const QList<Button>& buttons();

    struct Deselect {
        QString symbol;
        QString toolTip;
        QString accessibleName;
    };
    // The bar's last button, which narrows the selection to the focused card.
    Deselect deselect();

    // The count at the bar's start: "3 selected", or the number alone on a side shelf.
    QString countText(int count, std::optional<ShelfEdge> edge);
    // Whether the bar shows: two or more selected and no card being dragged.
    bool barShown(int selectedCount, bool draggingCards);

    // What Save does to the items: save them all unless every one is saved already, then unsave them all.
    // None for no items.
    std::optional<bool> saveTarget(const QList<Clip>& items);

    // The rows of the pin menu for `count` items: a heading, one row per pinboard with its colour dot, and
    // "New Pinboard…". `pin` is called with the board a row stands for; `create` by the last row.
    QList<MenuEntry> pinMenuRows(
        int count, const QList<Board>& boards, std::function<void(const Board&)> pin, std::function<void()> create);

    // The confirmation before items are deleted. `actions` holds Delete (calls `remove`) and Cancel.
    struct DeleteConfirmation {
        QString title;
        QString detail;
        QList<MenuEntry> actions;
        QString cardID; // the card it is shown at: the first item's
        int width = 240;
    };
    // None for no items.
    std::optional<DeleteConfirmation> deleteConfirmation(const QList<Clip>& items, std::function<void()> remove);
} // namespace SelectionActions

} // namespace velmo
