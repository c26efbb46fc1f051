#pragma once

#include "app/model/ItemEdits.h"
#include "model/Board.h"
#include "model/Clip.h"
#include "model/ClipKind.h"
#include "model/Snippet.h"
#include "platform/Scheduler.h"
#include "theme/MenuEntry.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velmo {

class AccessibilityTrust;
class BoardEditor;
class CopyPaste;
class HistoryList;
class ItemReminders;
class MessageLine;
class TextShortcuts;
class DesktopOpener;
class ItemOpening;
class MenuPopover;
class ShelfMenuHost;
class ShortcutEditor;
class ShortcutPreferences;

// The shelf's popover menus and what they lead to: the item menu of a card (one item or the selection), the
// pinboard, clearing and text-shortcut menus of the tabs, the confirmation card every destructive request
// goes through, and the pinboard editor. Menus toggle: asking for one that is open closes it. Rows hold
// copies of their items and a weak reference to this object; work that opens another popover runs on a
// later turn, after the menu has gone. GUI thread.
class ShelfMenus final : public QObject {
    Q_OBJECT
public:
    struct Services {
        HistoryList& history;
        ItemEdits& edits;
        CopyPaste& paste;
        MessageLine& line;
        TextShortcuts& textShortcuts;
        ItemReminders& reminders;
        bool demo;
        ShelfMenuHost& host;
        Scheduler& scheduler;
        // The key bindings shown beside rows; their defaults when missing.
        const ShortcutPreferences* shortcuts = nullptr;
        // Whether pasting into other applications works; without it rows copy and never paste.
        AccessibilityTrust* trust = nullptr;
        // Shows files in the file manager; without it no "Show in Folder" row is offered.
        DesktopOpener* desktop = nullptr;
        // Wall-clock time for the reminder rows; the current time when unset.
        std::function<QDateTime()> clock = {};
    };

    // A confirmation card: its header, its one group of rows, the item whose card it hangs from when the
    // pointer is outside the shelf, and its width in points.
    struct Confirmation {
        QString title;
        QString detail;
        QList<MenuEntry> actions;
        std::optional<QString> card;
        int width = 260;
    };

    static constexpr int itemMenuWidth = 262;
    static constexpr int boardMenuWidth = 220;
    static constexpr int clearMenuWidth = 230;
    static constexpr int snippetsMenuWidth = 250;
    static constexpr Scheduler::Duration editingDelay { 150 };

    explicit ShelfMenus(Services services, QObject* parent = nullptr);
    ~ShelfMenus() override;

    // --- Item menu ------------------------------------------------------------------------------------
    // What the item menu of `clicked` acts on: the loaded items of a selection of two or more that holds the
    // clicked one, in list order, else the clicked item alone.
    QList<Clip> itemTargets(const Clip& clicked, const QSet<QString>& selected) const;
    QList<QList<MenuEntry>> itemMenuGroups(const Clip& clicked, const QSet<QString>& selected, QWidget* anchor);
    // `highlighted`: the row the menu's keys start on (a menu opened from the keyboard starts on its first).
    void showItemMenu(const Clip& clicked, const QSet<QString>& selected, QWidget* anchor,
        std::optional<int> highlighted = std::nullopt);

    // --- Tab menus ------------------------------------------------------------------------------------
    QList<QList<MenuEntry>> boardMenuGroups(const Board& board, QWidget* tab);
    void showBoardMenu(const Board& board, QWidget* tab);
    QList<QList<MenuEntry>> clearMenuGroups(std::optional<ClipKind> kind, bool code, const QString& title);
    void showClearMenu(std::optional<ClipKind> kind, bool code, const QString& title, QWidget* tab);
    QList<QList<MenuEntry>> snippetsMenuGroups();
    void showSnippetsMenu(QWidget* tab);

    // The one road to a new pinboard: opens the editor at the anchor (else the add-pinboard button) and makes
    // the pinboard with the items pinned.
    void createBoard(const QList<Clip>& pinning, QWidget* anchor);

    // --- Confirmations --------------------------------------------------------------------------------
    // The clearing card for what a clear would delete and keep.
    Confirmation clearConfirmation(
        std::optional<ClipKind> kind, bool code, const ItemEdits::Noun& noun, const ItemEdits::ClearableCount& count);
    Confirmation snippetsConfirmation();
    Confirmation emptyBoardConfirmation(const Board& board);
    Confirmation deleteBoardConfirmation(const Board& board);
    // Counts what the clear would delete, then asks.
    void confirmClear(std::optional<ClipKind> kind, bool code, const ItemEdits::Noun& noun);
    void confirmEmptyBoard(const Board& board);
    void confirmDeleteBoard(const Board& board);
    // Shows the card at the pointer, else at the item's card, else at the middle of the shelf's edge; asking
    // while a card is open closes it.
    void confirm(const Confirmation& confirmation);
    // Where a confirmation hangs, in content-view coordinates: the pointer when it is inside the content view,
    // else 40 points into the item's card from its outer edge, else the middle of the content's outer edge;
    // always inside the content view.
    static QPoint confirmationPoint(
        std::optional<QPoint> pointer, std::optional<QRect> card, const QSize& content, bool top);
    // The number of items that carry a text shortcut (an item with several abbreviations counts once).
    static int shortcutItemCount(const QList<Snippet>& snippets);
    // The row that only dismisses a confirmation.
    static MenuEntry cancelRow();

    // The lower-case nouns a tab's items are counted with: ("image", "images") for "Images".
    static ItemEdits::Noun nouns(const QString& tabTitle);

    // Closes every menu, confirmation and editor (the shelf hides).
    void closeAll();
    // Whether any of them is open, so that the shelf leaves keys to them.
    bool editorOpen() const;

    MenuPopover& itemMenu() { return *m_itemMenu; }
    MenuPopover& boardMenu() { return *m_boardMenu; }
    MenuPopover& deleteConfirmation() { return *m_deleteConfirmation; }
    BoardEditor& boardEditor() { return *m_boardEditor; }
    ShortcutEditor& shortcutEditor() { return *m_shortcutEditor; }
    // None without a desktop opener.
    const ItemOpening* opening() const { return m_opening.get(); }
    QWidget* confirmationAnchor() const { return m_confirmationAnchor; }

    // Where the pointer is, in global coordinates (QCursor by default; tests put their own).
    std::function<QPoint()> pointer;

private:
    void later(std::function<void()> work);
    QString binding(int action) const;
    QList<MenuEntry> reminderRows(const Clip& item);

    HistoryList& m_history;
    ItemEdits& m_edits;
    CopyPaste& m_paste;
    MessageLine& m_line;
    TextShortcuts& m_textShortcuts;
    ItemReminders& m_reminders;
    const bool m_demo;
    ShelfMenuHost& m_host;
    const ShortcutPreferences* m_shortcuts;
    std::unique_ptr<AccessibilityTrust> m_untrusted; // stands in when no trust was given
    AccessibilityTrust& m_trust;
    Scheduler& m_scheduler;
    std::function<QDateTime()> m_clock;
    std::unique_ptr<ItemOpening> m_opening;
    MenuPopover* m_itemMenu;
    MenuPopover* m_boardMenu;
    MenuPopover* m_deleteConfirmation;
    BoardEditor* m_boardEditor;
    ShortcutEditor* m_shortcutEditor;
    QPointer<QWidget> m_confirmationAnchor;
};

} // namespace velmo
