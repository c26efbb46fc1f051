#pragma once

#include "model/Clip.h"
#include "platform/Scheduler.h"

#include <QList>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>

class QWidget;

namespace velmo {

class HistoryList;
class ItemEdits;
class CardStrip;
class MenuPopover;
class SelectionBar;
class ShelfCards;
class ShelfHeader;
class ShelfState;

// How the user changes the shelf's selection (clicks, keys, the new-items button) and the selection bar that
// shows while two or more cards are selected, with its pin menu and the confirmation before a delete. The bar
// lies in an area of its own over the header's middle. GUI thread.
class ShelfSelectionArea final : public QObject {
    Q_OBJECT
public:
    struct Services {
        HistoryList& history;
        ItemEdits& edits;
        ShelfState& state;
        Scheduler& scheduler;
        CardStrip& strip;
        ShelfCards& cards;
        ShelfHeader& header;
        // The shelf window's content: the bar's area lies on it.
        QWidget& content;
    };

    explicit ShelfSelectionArea(Services services, QObject* parent = nullptr);
    ~ShelfSelectionArea() override;

    // --- Changing the selection -------------------------------------------------------------------------
    // Selects and focuses one item only; scrolls it into view on request.
    void selectOnly(const QString& id, bool scrollTo);
    void selectAll();
    void moveFocus(int delta, bool extend);
    // A click on a card (with its modifiers).
    void click(const Clip& clip, QMouseEvent* event);
    // The mouse went up on the card without a drag: a pending collapse narrows to it.
    void release(const QString& id);
    // The selected items that are loaded, in list order.
    QList<Clip> selectedClips() const;

    // --- Acting on it -----------------------------------------------------------------------------------
    // Saves the selection, or takes the mark away when every item carries it.
    void toggleSaved();
    // The pin menu at the bar's pin button: the pinboards and a new one.
    void showPinMenu();
    // Asks before deleting the items, at the card of the one the confirmation names.
    void confirmDelete(const QList<Clip>& clips);

    // --- The bar ----------------------------------------------------------------------------------------
    SelectionBar* bar() const { return m_bar; }
    // Places the bar inside the middle's room of the header, titled where the titles fit.
    void placeBar();

Q_SIGNALS:
    // The second press of a double click: the item is copied and pasted.
    void pasteRequested(const velmo::Clip& clip);
    // The pin menu's "New pinboard": the editor opens at the anchor with the items to pin.
    void createBoardRequested(const QList<velmo::Clip>& pinning, QWidget* anchor);
    // The bar came up over the header (no digit badges over a multi-selection).
    void barAppeared();

private:
    void updateBar();

    Services m_s;
    QWidget* m_area;
    SelectionBar* m_bar;
    MenuPopover* m_pinMenu = nullptr; // made on first use
    MenuPopover* m_confirmMenu = nullptr; // made on first use
    bool m_barShown = false;
};

} // namespace velmo
