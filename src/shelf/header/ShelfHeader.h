#pragma once

#include "model/ShelfEdge.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class ShelfScrollView;

class AccessibilityTrust;
class CopyPaste;
class HistoryList;
class ItemEdits;
class MessageLine;
class ApplicationIcon;
class HeaderBackdrop;
class LogoView;
class Preferences;
class ShelfSearch;
class ShelfTabs;
class ShelfToolbar;
class ShortcutPreferences;
class ThemeLabel;
class VelmoButton;

// The band along the top of the shelf: the logo with the status line and the permission button, the tabs with
// the new-pinboard button, the search box with its filters, and the buttons at the right end (keyboard guide,
// eyedropper, application menu, saved items, hide). Its controls are children of the shelf's content widget,
// placed by hand: one row on a bottom or top shelf; on a side shelf three rows (logo and buttons, a full-width
// search box, a row of tabs) over a backdrop that turns solid once cards scroll beneath it. Nothing
// of the header takes the pointer where it shows no control. What other parts of the shelf do (menus, the
// permission panel, the eyedropper, hiding) is asked for through the callbacks. GUI thread.
class ShelfHeader final : public QObject {
    Q_OBJECT
public:
    struct Services {
        HistoryList& history;
        ItemEdits& edits;
        CopyPaste& paste;
        MessageLine& line;
        // The demonstration build: sample cards and the preview badge.
        bool demo;
        Preferences& prefs;
        // The user's key bindings; the defaults are shown without them.
        ShortcutPreferences* shortcuts = nullptr;
        // Whether the program may post keys; without it direct paste counts as not in force.
        AccessibilityTrust* trust = nullptr;
        // Icons of source applications; the installed applications' when unset.
        const ApplicationIcon* icons = nullptr;
        // Wall-clock time for the date filters (the current time when unset).
        std::function<QDateTime()> clock = {};
    };

    // Vertical centres of the rows, from the content's top.
    static constexpr int kRow1 = 28;
    static constexpr int kRow2 = 70;
    static constexpr int kRow3 = 110;
    // The backdrop turns solid once the cards scrolled more than this under the header of a side shelf.
    static constexpr qreal kSolidAfter = 2;

    // Builds the header's controls into `content` (the shelf window's content) and lays them out for the
    // preference's edge.
    ShelfHeader(Services services, QWidget* content);
    ~ShelfHeader() override;

    // --- Controls ---------------------------------------------------------------------------------------
    LogoView* logo() const { return m_logo; }
    ThemeLabel* previewBadge() const { return m_previewBadge; }
    ThemeLabel* status() const { return m_status; }
    VelmoButton* permissionButton() const { return m_permissionButton; }
    QWidget* center() const { return m_center; }
    QWidget* centerDivider() const { return m_centerDivider; }
    ShelfTabs& tabs() const { return *m_tabs; }
    VelmoButton* addBoardButton() const { return m_addBoardButton; }
    // The search box and its filters.
    ShelfSearch& search() const { return *m_search; }
    // The key guide and the buttons at the right end.
    ShelfToolbar& toolbar() const { return *m_toolbar; }
    QWidget* toolbarDivider() const { return m_toolbarDivider; }
    ShelfScrollView* tabScroll() const { return m_tabScroll; }
    QWidget* tabDocument() const { return m_tabDocument; }
    HeaderBackdrop* headerBackdrop() const { return m_backdrop; }

    // --- Layout per edge --------------------------------------------------------------------------------
    // Lays the header out for an edge. Moving within one orientation (bottom and top, left and right) only
    // records the edge; a change of orientation rearranges the header. True when it rearranged.
    bool applyLayout(ShelfEdge edge);
    std::optional<ShelfEdge> layoutEdge() const { return m_layoutEdge; }
    bool sideShelf() const;
    // Places every control for the content's size now.
    void place();
    // The cards scrolled to this offset along the strip's axis: the backdrop follows (animated, or at once).
    void setScrollOffset(qreal offset, bool animated = true);
    // Shows the backdrop solid while the cards of a side shelf have scrolled under the header.
    void updateHeaderBackdrop(bool animated);
    bool headerSolid() const { return m_headerSolid; }
    // The missing permissions in force ("" when none): the permission button shows while there are some, and
    // takes the status line's place on a side shelf.
    void setPermissionSignature(const QString& signature);
    void updateStatusVisibility();
    // Whether the status line may take a second line when its text is longer than its room (a message, which
    // must be read whole), rather than being cut (the count and the capture state).
    void setStatusMayWrap(bool value) { m_statusMayWrap = value; }
    // The vertical centre of the selection bar: the first row on a bottom or top shelf, the tab row on a side.
    int selectionBarCentreY() const { return sideShelf() ? kRow3 : kRow1; }
    // Where the middle may lie, in content coordinates: on a bottom or top shelf the first row between the
    // status line (or the permission button) and the guide, on a side shelf the tab row. The selection bar,
    // which takes the middle's place, stays inside it.
    QRect middleRoom() const { return m_middleRoom; }
    // The least width the middle's room keeps from the status line (the selection bar's, while it shows).
    void setMiddleLeast(int width);
    // Rows of the header that hold controls, in content coordinates (for the card strip's insets).
    int headerHeight() const;

Q_SIGNALS:
    void permissionRequested(QWidget* anchor);
    void newBoardRequested();
    // After a layout: the owner refits the cards (and lays out what it places itself).
    void laidOut(velmo::ShelfEdge edge, bool rearranged);
    // After every placing of the controls (the middle's room may have changed).
    void placed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrangeCenter(bool side);
    QSize centerNaturalSize() const;

    Services m_services;
    std::unique_ptr<ApplicationIcon> m_ownIcons;
    QPointer<QWidget> m_content;
    HeaderBackdrop* m_backdrop;
    LogoView* m_logo;
    ThemeLabel* m_previewBadge;
    ThemeLabel* m_status;
    bool m_statusMayWrap = false;
    VelmoButton* m_permissionButton;
    ShelfScrollView* m_tabScroll;
    QWidget* m_tabDocument;
    ShelfToolbar* m_toolbar;
    QWidget* m_toolbarDivider;
    QWidget* m_center;
    QWidget* m_centerDivider;
    ShelfTabs* m_tabs;
    VelmoButton* m_addBoardButton;
    ShelfSearch* m_search;

    std::optional<ShelfEdge> m_layoutEdge;
    bool m_headerSolid = false;
    QString m_permissionSignature;
    qreal m_scrollOffset = 0;
    QRect m_middleRoom;
    int m_middleLeast = 0;
    bool m_placing = false;
};

} // namespace velmo
