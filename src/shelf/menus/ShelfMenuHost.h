#pragma once

#include "model/Board.h"
#include "model/Clip.h"

#include <QList>
#include <QRect>
#include <optional>

class QWidget;

namespace velmo {

// What the shelf's menus, confirmations and pinboard editor ask of the rest of the shelf: the operations other
// parts of the shelf own, and where a confirmation may hang. ShelfCommands implements it. GUI thread.
class ShelfMenuHost {
public:
    virtual ~ShelfMenuHost() = default;

    // Puts the items back on the clipboard (pulsing their cards), to be pasted when `paste` is true.
    virtual void copy(const QList<Clip>& items, bool plain, bool paste) = 0;
    // Opens the preview bubble at the item's card, scrolling it into view.
    virtual void showPreview(const Clip& item) = 0;
    // Switches the open preview bubble's text into or out of editing.
    virtual void setPreviewEditing(bool editing) = 0;
    // Opens the item by the opening rules (a link in the browser, a file with its application, else the preview).
    virtual void open(const Clip& item) = 0;
    virtual void showMoodboard(const QList<Clip>& items) = 0;
    virtual void showBoardAsMoodboard(const Board& board) = 0;
    virtual void startStack(const QList<Clip>& items) = 0;
    // Asks before deleting the items (through ShelfMenus::confirm).
    virtual void confirmDelete(const QList<Clip>& items) = 0;
    virtual void saveToDisk(const QList<Clip>& items) = 0;
    // Shows the pinboard's tab.
    virtual void chooseBoard(const Board& board) = 0;
    virtual void reload() = 0;
    // Hides the shelf without handing focus back (another application's window comes up).
    virtual void hideShelf() = 0;

    // The shelf window's content view; none while the shelf has no window.
    virtual QWidget* contentView() = 0;
    // The card of the item in content-view coordinates, when the strip has laid it out.
    virtual std::optional<QRect> cardFrame(const QString& id) = 0;
    // Whether the shelf is laid out for the top edge of the screen (popovers then open below their anchor).
    virtual bool laidOutAtTop() = 0;
    // Where the pinboard editor hangs when no other anchor is given.
    virtual QWidget* addBoardButton() = 0;
};

} // namespace velmo
