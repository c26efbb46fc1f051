#pragma once

#include "model/Board.h"
#include "model/ClipKind.h"
#include "model/ClipQuery.h"
#include "theme/TabStrip.h"
#include "theme/VelmoButton.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QWidget;

namespace velmo {

class HistoryList;
class ItemEdits;
class MenuPopover;
class MessageLine;

// One kind tab of the shelf: its title and the part of the history it shows.
struct TypeTab {
    QString title;
    std::optional<ClipKind> kind;
    bool codeOnly = false;
};

// The tabs of the shelf's header: All, one tab per kind, Shortcuts and one per pinboard, as buttons in a tab
// strip. Which tab is selected is never stored: it is read from the model's query after every change. Choosing
// a tab writes the query and refreshes the list; dropping item ids on a pinboard tab pins them. The menus of
// the tabs belong to the owner, who listens for them. GUI thread.
class ShelfTabs final : public QObject {
    Q_OBJECT
public:
    // The kind tabs in order: Text, Links, Images, Code, Files. There is no tab for videos.
    static const QList<TypeTab>& typeTabs();
    // Visibility priorities in the strip: built-in tabs must stay, pinboard tabs give way first.
    static constexpr int kBuiltInPriority = 1000;
    static constexpr int kBoardPriority = 900;
    static constexpr int kTabHeight = 30;

    ShelfTabs(HistoryList& history, ItemEdits& edits, MessageLine& line, QObject* parent = nullptr);
    ~ShelfTabs() override;

    TabStrip* strip() const { return m_strip; }
    VelmoButton* allButton() const { return m_all; }
    const QList<VelmoButton*>& typeButtons() const { return m_typeButtons; }
    VelmoButton* snippetsButton() const { return m_snippets; }
    // The pinboard tabs by pinboard id.
    VelmoButton* boardButton(const QString& boardID) const;
    const QList<Board>& renderedBoards() const { return m_renderedBoards; }

    // All, the kind tabs, Shortcuts.
    QList<VelmoButton*> builtInTabs() const;
    // The built-in tabs, then the pinboard tabs in the model's pinboard order.
    QList<VelmoButton*> orderedTabs() const;
    // The width the strip needs at least: the built-in tabs side by side and, with pinboards, the button that
    // offers the pinboard tabs without room.
    int requiredWidth() const;
    // The least the strip takes when even the built-in tabs give way: the chosen tab and the menu's button.
    int leastWidth() const;
    // Tabs the strip shows now (a pinboard tab dropped for lack of room is not among them).
    QList<VelmoButton*> visibleTabs() const;
    // The menu of the tabs the strip had no room for (pinboards, on a very narrow row kind tabs too), at the
    // end of the row.
    MenuPopover& overflowMenu() { return *m_overflowMenu; }
    void showOverflowMenu(QWidget* anchor);

    // Remakes the pinboard tabs from the model's pinboards: a pinboard keeps its button across renames, a
    // deleted one loses its tab, a new one is appended. Then selects the tab of the query.
    void rebuild();
    // Whether the model's pinboards differ from those the tabs were built from.
    bool boardsChanged() const;
    // Marks the tab that shows the model's query (none when no tab shows it).
    void update();
    // The tab that shows the query, or none.
    VelmoButton* tabFor(const ClipQuery& query) const;

    void chooseType(std::optional<ClipKind> kind, bool code);
    void chooseSnippets();
    void chooseBoard(const Board& board);
    // Presses the previous (-1) or next (+1) tab, wrapping at both ends (a pinboard tab without room takes the
    // place of another); with no tab selected the first one.
    void step(int delta);
    // Pins item ids dropped on the pinboard's tab and says so in the model's message: only ids of a drag of
    // this process that name listed items, each once; anything else is refused and changes nothing. True when
    // something was pinned.
    bool drop(const Board& board, const QByteArray& ids, bool fromThisProcess, VelmoButton* button);

    // The message after a drop of `count` items on a pinboard.
    static QString pinnedMessage(int count, const QString& boardName);

Q_SIGNALS:
    // Right-click menus, shown by the owner anchored at the given tab.
    void clearMenuRequested(std::optional<velmo::ClipKind> kind, bool code, const QString& title, QWidget* anchor);
    void snippetsMenuRequested(QWidget* anchor);
    void boardMenuRequested(const velmo::Board& board, QWidget* anchor);

private:
    VelmoButton* makeTab(const QString& title);
    void apply(const ClipQuery& wanted);

    HistoryList& m_history;
    ItemEdits& m_edits;
    MessageLine& m_line;
    QPointer<TabStrip> m_strip;
    VelmoButton* m_all;
    QList<VelmoButton*> m_typeButtons;
    VelmoButton* m_snippets;
    QHash<QString, QPointer<VelmoButton>> m_boardButtons;
    QList<Board> m_renderedBoards;
    MenuPopover* m_overflowMenu;
};

} // namespace velmo
