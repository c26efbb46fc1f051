/*
 * Builds the selection's button table, count text, pin rows and delete card as plain values, with
 * no state besides one static table. Decisions come from the item list handed in: an empty list
 * gives nullopt, otherwise whole-list tests choose between saving and unsaving, and between the
 * two delete details. Callbacks travel inside the rows as lambdas that check them first, so an
 * unset one makes its row do nothing.
 */
#include "shelf/selection/SelectionActions.h"

#include "platform/PlatformTexts.h"
#include "theme/BoardPalette.h"

#include <algorithm>

namespace velmo::SelectionActions {

namespace {
    // "Ctrl+Shift+V" and the like, in the desktop's key names.
    QString withCommandShift(char16_t key)
    {
        return PlatformTexts::commandKeyName() + u'+' + PlatformTexts::shiftKeyName() + u'+' + QChar(key);
    }

    // Plain means unsaved, on no pinboard, with no reminder and no abbreviation; one item failing
    // any of these changes the detail of the whole delete card.
    bool isPlain(const Clip& clip)
    {
        return !clip.saved && clip.boardIDs.isEmpty() && !clip.reminder && !clip.abbreviation;
    }
} // namespace

const QList<Button>& buttons()
{
    // Built on the first call and shared afterwards, so the key names in the tooltips are read
    // once. SelectionBar creates its buttons in this order and finds them again by index.
    static const QList<Button> table {
        { Action::copy, QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), QStringLiteral("Copy"), false },
        { Action::plainCopy, QStringLiteral("Plain Text"), QStringLiteral("textformat"), QStringLiteral("Plain Text"),
            false },
        { Action::save, QStringLiteral("Save"), QStringLiteral("bookmark"), QStringLiteral("Save"), false },
        { Action::pin, QStringLiteral("Pin"), QStringLiteral("pin"), QStringLiteral("Pin"), false },
        { Action::pasteInSequence, QStringLiteral("Paste in Sequence"), QStringLiteral("square.stack.3d.up"),
            QStringLiteral("Go back to your app; each ") + PlatformTexts::pasteKeys()
                + QStringLiteral(" pastes the next item, oldest first (") + withCommandShift(u'V')
                + QStringLiteral(")"),
            false },
        { Action::moodboard, QStringLiteral("Moodboard"), QStringLiteral("square.grid.3x2"),
            QStringLiteral("Paste as a moodboard, arranged for the app you're in (") + withCommandShift(u'M')
                + QStringLiteral(")"),
            false },
        { Action::remove, QStringLiteral("Delete"), QStringLiteral("trash"), QStringLiteral("Delete"), true },
    };
    return table;
}

Deselect deselect()
{
    return { QStringLiteral("xmark"), QStringLiteral("Deselect (esc)"), QStringLiteral("Deselect") };
}

QString countText(int count, std::optional<ShelfEdge> edge)
{
    // An unset edge falls through to the long text, as for a horizontal shelf.
    if (edge && ShelfEdges::isVertical(*edge))
        return QString::number(count);
    return QString::number(count) + QStringLiteral(" selected");
}

bool barShown(int selectedCount, bool draggingCards) { return selectedCount >= 2 && !draggingCards; }

std::optional<bool> saveTarget(const QList<Clip>& items)
{
    // std::all_of is true for an empty range, so without this check an empty list would answer
    // false, meaning unsave.
    if (items.isEmpty())
        return std::nullopt;
    const bool allSaved = std::all_of(items.cbegin(), items.cend(), [](const Clip& c) { return c.saved; });
    // Two saved items and one unsaved give true, and all three get saved; three saved give false.
    return !allSaved;
}

QList<MenuEntry> pinMenuRows(
    int count, const QList<Board>& boards, std::function<void(const Board&)> pin, std::function<void()> create)
{
    QList<MenuEntry> rows;
    MenuEntry heading;
    heading.title = QStringLiteral("Pin ") + QString::number(count) + QStringLiteral(" items to");
    heading.heading = true;
    heading.action = [] {};
    rows.append(heading);
    for (const Board& board : boards) {
        MenuEntry row;
        row.title = board.name;
        row.dotColor = BoardPalette::color(board.color);
        // Copies of the board and the callback live in the row, so it still works after the
        // caller's list is gone.
        row.action = [pin, board] {
            if (pin)
                pin(board);
        };
        rows.append(row);
    }
    MenuEntry fresh;
    fresh.title = QStringLiteral("New Pinboard…");
    fresh.symbol = QStringLiteral("plus");
    fresh.action = [create = std::move(create)] {
        if (create)
            create();
    };
    rows.append(fresh);
    return rows;
}

std::optional<DeleteConfirmation> deleteConfirmation(const QList<Clip>& items, std::function<void()> remove)
{
    if (items.isEmpty())
        return std::nullopt;
    const bool plain = std::all_of(items.cbegin(), items.cend(), isPlain);
    DeleteConfirmation c;
    // One item gives "Delete this item?", four give "Delete 4 items?".
    c.title = items.size() == 1 ? QStringLiteral("Delete this item?")
                                : QStringLiteral("Delete ") + QString::number(items.size()) + QStringLiteral(" items?");
    c.detail
        = plain ? QStringLiteral("Your clipboard stays as it is") : QStringLiteral("Including saved and pinned ones");
    MenuEntry confirm;
    confirm.title = QStringLiteral("Delete");
    confirm.symbol = QStringLiteral("trash");
    confirm.shortcut = QStringLiteral("↵");
    confirm.destructive = true;
    confirm.action = [remove = std::move(remove)] {
        if (remove)
            remove();
    };
    MenuEntry cancel;
    cancel.title = QStringLiteral("Cancel");
    cancel.symbol = QStringLiteral("xmark");
    cancel.shortcut = QStringLiteral("esc");
    cancel.action = [] {};
    c.actions = { confirm, cancel };
    // The early return for an empty list is what makes first() valid here.
    c.cardID = items.first().id;
    return c;
}

} // namespace velmo::SelectionActions
