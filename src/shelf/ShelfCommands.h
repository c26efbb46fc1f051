#pragma once

#include "model/Clip.h"
#include "platform/Scheduler.h"
#include "shelf/menus/ShelfMenuHost.h"
#include "shelf/selection/SelectionActions.h"

#include <QObject>
#include <functional>

class QWidget;

namespace velmo {

class AccessibilityTrust;
class CopyPaste;
class HistoryList;
class ItemEdits;
class ItemReminders;
class TextShortcuts;
class MessageLine;
class PermissionNeeds;
class CardStrip;
class DesktopOpener;
class MoodboardEntry;
class PermissionPanel;
class ShelfCards;
class ShelfDragArea;
class ShelfHeader;
class ShelfKeyboard;
class ShelfMenus;
class ShelfPreviewArea;
class ShelfSelectionArea;
class ShelfState;
class ShortcutPreferences;
struct ShelfKeyAction;
class VelmoButton;

// What the user asks of the shelf's items, in one place: each handled key gets its action in perform(), each
// selection bar button in performSelectionAction(), and each menu row through the ShelfMenuHost operations.
// Owns the menus and the permissions panel; asks the controller to hide, reload or open the settings through
// signals. GUI thread.
class ShelfCommands final : public QObject, public ShelfMenuHost {
    Q_OBJECT
public:
    struct Services {
        HistoryList& history;
        ItemEdits& edits;
        CopyPaste& paste;
        MessageLine& line;
        TextShortcuts& textShortcuts;
        ItemReminders& reminders;
        const PermissionNeeds& permissions;
        bool demo;
        ShelfState& state;
        Scheduler& scheduler;
        CardStrip& strip;
        ShelfCards& cards;
        ShelfSelectionArea& selection;
        ShelfPreviewArea& preview;
        ShelfDragArea& drag;
        ShelfKeyboard& keyboard;
        ShelfHeader& header;
        // The shelf window's content view, where confirmations hang.
        QWidget& content;
        const ShortcutPreferences* shortcuts = nullptr;
        // The trust to post keys: paste in sequence and the permissions panel need it.
        AccessibilityTrust* trust = nullptr;
        DesktopOpener* opener = nullptr;
        // The moodboard composer's entry; without it the moodboard commands beep.
        MoodboardEntry* moodboard = nullptr;
    };

    explicit ShelfCommands(Services services, QObject* parent = nullptr);
    ~ShelfCommands() override;

    // --- Keys and the selection bar -----------------------------------------------------------------------
    void perform(const ShelfKeyAction& action);
    void performSelectionAction(SelectionActions::Action action);

    // --- What the menus ask of the shelf ------------------------------------------------------------------
    // Pulses the loaded cards of the items and copies them all.
    void copy(const QList<Clip>& items, bool plain, bool paste) override;
    void showPreview(const Clip& item) override;
    void setPreviewEditing(bool editing) override;
    void open(const Clip& item) override;
    void showMoodboard(const QList<Clip>& items) override;
    void showBoardAsMoodboard(const Board& board) override;
    // Paste in sequence of the items: needs two or more and the trust to post keys.
    void startStack(const QList<Clip>& items) override;
    void confirmDelete(const QList<Clip>& items) override;
    void saveToDisk(const QList<Clip>& items) override;
    void chooseBoard(const Board& board) override;
    void reload() override;
    void hideShelf() override;
    QWidget* contentView() override;
    std::optional<QRect> cardFrame(const QString& id) override;
    bool laidOutAtTop() override;
    QWidget* addBoardButton() override;

    // --- Menus and panels ---------------------------------------------------------------------------------
    // The menus, confirmation cards and editors of the shelf (made on first use).
    ShelfMenus& menus();
    // Closes every menu, card, editor and the permissions panel (the shelf hides).
    void closeMenus();
    // The pinboard or text-shortcut editor is open: keys belong to it.
    bool menuEditorOpen() const;
    // The permissions panel, anchored at `anchor`, lists what is missing (or closes when it is open). Nothing
    // without a trust service.
    void showPermissions(QWidget* anchor);
    PermissionPanel* permissionPanel() const { return m_permissionPanel; }

Q_SIGNALS:
    void hideRequested(bool restoreFocus);
    void reloadRequested();
    void settingsRequested();
    // The missing permissions are to be looked at again.
    void permissionsCheckRequested();

private:
    // The pinboard the list shows; none on any other list.
    std::optional<Board> currentBoard() const;
    // `press` stands for the button's click where the key asks for more than a click does.
    void pressHeaderButton(VelmoButton* button, const std::function<void()>& press = {});
    void expandSearch();
    void searchTextChanged();

    Services m_s;
    ShelfMenus* m_menus = nullptr; // made on first use
    PermissionPanel* m_permissionPanel = nullptr; // likewise
};

} // namespace velmo
