#pragma once

#include "app/MascotState.h"
#include "app/Shelf.h"
#include "app/ShortcutAction.h"
#include "cards/CardLoads.h"
#include "model/Board.h"
#include "model/Clip.h"
#include "model/ShelfEdge.h"
#include "platform/FrontApplication.h"
#include "platform/Scheduler.h"
#include "shelf/CardStrip.h"
#include "shelf/ShelfVisibility.h"
#include "shelf/VelmoPanel.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QMouseEvent;

namespace velmo {

class AccessibilityTrust;
class AppModel;
class ApplicationInfo;
class CardEntryOverlay;
class DigitBadges;
class MenuPopover;
class PermissionPanel;
class SelectionBar;
class ShelfKeyFilter;
class ShelfKeys;
struct ShelfKeyAction;
struct ShelfKeyContext;
struct ShelfSelection;
class DragOut;
class FolderChooser;
class SaveFileChooser;
class SaveToDisk;
class WindowStack;
class ClipCell;
class DesktopOpener;
class DirectPaste;
class FreshPlate;
class ItemPreview;
class LogoView;
class MascotView;
class ScreenPicker;
class SearchBox;
class ShelfHeader;
class ShelfMenus;
class ShelfScrollView;
class ShortcutPreferences;
class TabStrip;
class ThemeLabel;
class VelmoButton;
class WindowStates;

// The one controller of the shelf: owns its window, keeps the card strip in line with the application
// model's list (reload, list binding, empty states, status line), configures and binds the cards, and
// carries the shelf's state that every part of the shelf works on: the selection, what was last rendered,
// the show and hide state. The areas of the shelf (show and hide, header, keys, selection bar, menus, drag)
// live in PanelController<Area>.cpp files and keep their members in a block of their own below.
// GUI thread.
class PanelController : public Shelf, public CardStripDataSource {
    Q_OBJECT
public:
    struct Services {
        AppModel& model;
        Scheduler& scheduler;
        FrontApplication& front;
        CardLoads& loads;
        WindowStates& windowStates;
        // Paste back into the application in front after a copy; without them nothing is pasted.
        DirectPaste* directPaste = nullptr;
        AccessibilityTrust* trust = nullptr;
        // Key bindings: their texts on cards and hints, and whether one is being recorded.
        ShortcutPreferences* shortcuts = nullptr;
        // Makes the preview bubble on first use; without it items have no preview.
        std::function<std::unique_ptr<ItemPreview>()> makePreview = {};
        // The full-screen colour picker; may be missing.
        ScreenPicker* screenPicker = nullptr;
        // Opens links and files in their applications; without it every item opens in the preview.
        DesktopOpener* opener = nullptr;
        // Drag out and save to disk: the windows under a drop, the process inspector for the paste that
        // follows a drop, and the choosers of where saved files go. Without them drops find no application
        // and saving does nothing.
        WindowStack* windows = nullptr;
        ApplicationInfo* applicationInfo = nullptr;
        SaveFileChooser* saveChooser = nullptr;
        FolderChooser* folderChooser = nullptr;
    };

    // The type tabs are ShelfTabs::typeTabs(); their nouns for counted texts ShelfMenus::nouns().

    explicit PanelController(Services services, QObject* parent = nullptr);
    ~PanelController() override;

    // --- Shelf --------------------------------------------------------------------------------------------
    void show(bool animated) override;
    void hide(bool restoreFocus) override;
    void toggle(bool animated) override;
    void reload(bool shortcutsChanged) override;
    void applyCardSize() override;
    void reveal(const QString& id) override;
    void rememberFrontmostApplication() override;
    bool isVisible() const override;

    // --- Card strip data source ---------------------------------------------------------------------------
    int numberOfItems() const override;
    void configureCell(ClipCell& cell, int index) override;

    // --- List binding -------------------------------------------------------------------------------------
    // Applies the model's list to the strip: nothing, a refresh of the visible cards, an animated batch or a
    // reload (with a crossfade on a switch of list while the shelf shows).
    void updateCards(const QString& scope, bool force);
    void refreshVisibleCards();
    // Sets the card's focus, multi-selection and badge state and binds its callbacks to `clip`.
    void bind(ClipCell& cell, const Clip& clip);
    // Places the plate behind the cards copied since the shelf was last opened, with its select button.
    void updateEarlierMarker();
    void showFreshButton(bool show);
    void selectFresh();

    // --- Data source side of the strip --------------------------------------------------------------------
    void loadMoreIfNearEnd();
    // Opens a link or a file in its application (programs and scripts are shown in their folder instead) and
    // hides the shelf; anything else shows the preview.
    void open(const Clip& clip);
    void showPreview(const Clip& clip, std::optional<qreal> plannedOffset);
    void previewFollowsCard();
    // Pulses the loaded cards of the items and copies them all.
    void copy(const QList<Clip>& clips, bool plain, bool paste);
    ItemPreview* bubble();

    // Selects and focuses one item only (the selection area may refine it); scrolls it into view on request.
    void selectOnly(const QString& id, bool scrollTo);
    // Shows the selection on the cards, scrolls the focus card into view on request.
    void applySelection(bool scrollTo);

    // --- Drag out and save to disk (PanelControllerDrag.cpp) ---------------------------------------------
    // Hides the shelf and saves the pictures and films of the items where the user chooses.
    void saveToDisk(const QList<Clip>& clips);
    // The running drag of cards, made on first use.
    DragOut& dragOut();
    bool draggingOut() const { return m_draggingOut; }
    bool draggingCards() const { return m_draggingCards; }
    int dragCount() const { return m_dragCount; }
    const QList<Clip>& dragClips() const { return m_dragClips; }
    const QSet<QString>& draggedIDs() const { return m_draggedIDs; }

    // --- What tests and other areas read ------------------------------------------------------------------
    VelmoPanel* window() const { return m_window; }
    CardStrip* collection() const { return m_collection; }
    ShelfScrollView* scroll() const { return m_scroll; }
    const QList<Clip>& renderedClips() const { return m_renderedClips; }
    const QString& renderedScope() const { return m_renderedScope; }
    const QSet<QString>& selectedIDs() const { return m_selectedIDs; }
    const QString& focusID() const { return m_focusID; }
    const QString& anchorID() const { return m_anchorID; }
    ThemeLabel* status() const { return m_status; }
    ThemeLabel* emptyTitle() const { return m_emptyTitle; }
    ThemeLabel* emptyDetail() const { return m_emptyDetail; }
    MascotView* emptyMascot() const { return m_emptyMascot; }
    VelmoButton* enableButton() const { return m_enableButton; }
    FreshPlate* freshPlate() const { return m_freshPlate; }
    VelmoButton* freshButton() const { return m_freshButton; }
    std::optional<ShelfEdge> layoutEdge() const { return m_layoutEdge; }
    // Counts of what the binding did, for tests and benchmarks: strip reloads, batches, crossfades.
    struct BindingStats {
        int reloads = 0;
        int batches = 0;
        int crossfades = 0;
        int refreshes = 0;
        int lastInsertions = 0;
        int lastRemovals = 0;
    };
    const BindingStats& bindingStats() const { return m_bindingStats; }
    // The date of "now" for the status line's pause text; the real clock when unset (tests pin it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // The pause text's locale; the system's when unset.
    void setLocale(const QLocale& locale) { m_locale = locale; }

protected:
    // --- Placeholders of other areas: each area replaces its own by the real work ---------------------------
    // Header (tabs, search): builds the tab buttons from the pinboards; marks the selected tab.
    void rebuildTabs();
    void updateTabs();
    // Key hints bar.
    void rebuildHints();
    // Layout per edge: arranges header, strip, empty state and bars for the edge and fits the cards.
    void applyLayout(ShelfEdge edge);
    // Filters popover: a description of the active source and date filters, none without.
    std::optional<QString> filterDescription() const;
    // Missing-permission button and its re-check.
    void updatePermissions();
    // Command-key badges on the cards.
    void commandChanged(bool down);
    // Selection: a click on a card (with its modifiers).
    void handleClick(const Clip& clip, QMouseEvent* event);
    // Item menu beside a card's view.
    void showItemMenu(const Clip& clip, QWidget* anchor);
    // Drag out: the pointer went down on a card.
    void prepareDrag(const Clip& clip);

    // Fits the cards to the shelf's present size: card size and strip insets for the edge.
    void fitCardsToShelf();

    // The display text of a key binding ("Ctrl+S"); its default when the bindings are not known.
    QString bindingText(ShortcutAction action) const;

    // --- Model and the shell ------------------------------------------------------------------------------
    AppModel& m_model;
    Services m_services;

    // --- Window and views ---------------------------------------------------------------------------------
    QPointer<VelmoPanel> m_window;
    QWidget* m_content = nullptr; // the window's surface; every view below lies on it
    // Header area: the header helper fills it with the logo, tabs, search and toolbar.
    QWidget* m_header = nullptr;
    LogoView* m_logo = nullptr;
    SearchBox* m_searchBox = nullptr;
    TabStrip* m_tabs = nullptr;
    VelmoButton* m_allButton = nullptr;
    VelmoButton* m_addBoardButton = nullptr;
    VelmoButton* m_savedButton = nullptr;
    VelmoButton* m_eyedropperButton = nullptr;
    VelmoButton* m_snippetsButton = nullptr;
    VelmoButton* m_permissionButton = nullptr;
    QList<VelmoButton*> m_typeButtons;
    QHash<QString, VelmoButton*> m_boardButtons;
    ShelfScrollView* m_scroll = nullptr;
    CardStrip* m_collection = nullptr;
    ThemeLabel* m_status = nullptr;
    ThemeLabel* m_emptyTitle = nullptr;
    ThemeLabel* m_emptyDetail = nullptr;
    MascotView* m_emptyMascot = nullptr;
    VelmoButton* m_enableButton = nullptr;
    // Key hints bar and selection bar areas: their helpers fill them.
    QWidget* m_hints = nullptr;
    QWidget* m_selectionBar = nullptr;
    FreshPlate* m_freshPlate = nullptr;
    VelmoButton* m_freshButton = nullptr; // made on first use
    std::unique_ptr<ItemPreview> m_bubble; // made on first use

    // --- What was last rendered ---------------------------------------------------------------------------
    QList<Board> m_renderedBoards;
    QList<Clip> m_renderedClips;
    QString m_renderedScope;
    QString m_hintsSignature;
    QString m_permissionSignature;
    std::optional<ShelfEdge> m_layoutEdge;
    bool m_selectionBarShown = false;

    // --- Selection ----------------------------------------------------------------------------------------
    QSet<QString> m_selectedIDs;
    QString m_focusID; // empty: none
    QString m_anchorID; // empty: none
    QString m_pendingCollapse; // empty: none
    double m_deselectedAt = -10;

    // --- Showing and hiding (the cycle's own state is in ShelfVisibility) ------------------------------------
    std::optional<RunningApplication> m_previousApp; // where a paste goes: set by the cycle at every show
    bool m_activeSinceShow = false; // the window had the keyboard focus since the last show

    // --- Show and hide cycle (PanelControllerVisibility.cpp) ----------------------------------------------
    class VisibilityHost;
    friend class VisibilityHost;
    std::unique_ptr<ShelfVisibilityHost> m_visibilityHost;
    std::unique_ptr<ShelfVisibility> m_visibility;
    CardEntryOverlay* m_entryOverlay = nullptr; // made when cards first enter
    void buildVisibility();
    // Puts the list back on the default list of the settings, search and filters cleared, without loading.
    void applyDefaultList();
    // Shuts what lives only while the shelf is open: plate, badges, preview, popovers, editors.
    void closeTransients();

    // --- Keyboard -----------------------------------------------------------------------------------------
    bool m_showingBadges = false;

    // --- Drag and pointer ---------------------------------------------------------------------------------
    bool m_draggingOut = false;
    bool m_draggingCards = false;
    int m_dragCount = 1;
    QList<Clip> m_dragClips;
    QSet<QString> m_draggedIDs;
    // Drag out and save to disk (PanelControllerDrag.cpp).
    void bindDrag(ClipCell& cell, const Clip& clip);
    void syncDragState();
    void setDragFade(const QSet<QString>& ids, bool faded);
    void fadeWindowForDrag(bool out);
    DragOut* m_dragOut = nullptr; // a child of the controller, made on first use
    SaveToDisk* m_saver = nullptr; // likewise
    QList<QMetaObject::Connection> m_dropTargetWatch;

    // --- Keyboard and selection (PanelControllerKeys.cpp, PanelControllerSelection.cpp) ----------------------
public:
    void selectAll();
    void moveFocus(int delta, bool extend);
    // The selected items that are loaded, in list order.
    QList<Clip> selectedClips() const;
    void toggleSavedSelection();
    void showPinMenu();
    // Paste in sequence of the items: needs two or more and the trust to post keys.
    void startStack(const QList<Clip>& clips);
    void confirmDelete(const QList<Clip>& clips);
    SelectionBar* selectionBarView() const { return m_bar; }
    bool showingBadges() const { return m_showingBadges; }
    ShelfKeyFilter* keyFilter() const { return m_keyFilter; }

protected:
    void buildKeyboardAndSelection();
    ShelfKeyContext keyContext() const;
    void performKey(const ShelfKeyAction& action);
    bool keyboardTaken() const;
    void setBadges(bool on);
    void updateSelectionBar();
    // Places the selection bar inside the middle's room of the header, titled where the titles fit.
    void placeSelectionBar();
    // The search text went into the field: the list follows it.
    void keysSearchChanged();
    ShelfSelection selection() const;
    void setSelection(const ShelfSelection& selection);

    std::unique_ptr<ShelfKeys> m_keys;
    std::unique_ptr<DigitBadges> m_badges;
    ShelfKeyFilter* m_keyFilter = nullptr;
    SelectionBar* m_bar = nullptr;
    MenuPopover* m_pinMenu = nullptr; // made on first use
    MenuPopover* m_confirmMenu = nullptr; // made on first use

private:
    void buildWindow();
    void handleCopied(bool paste);
    void applicationStateChanged(Qt::ApplicationState state);
    void applyWindowStates();
    void screensChanged();
    void applyPrivacy();
    QDateTime now() const;
    CardEnvironment cardEnvironment() const;

    BindingStats m_bindingStats;
    std::function<QDateTime()> m_clock;
    std::optional<QLocale> m_locale;
    Scheduler::TaskId m_earlierMarkerTask = 0;

    // --- Header: toolbar, tabs, search, layout per edge, filters, key guide (PanelControllerHeader.cpp) -----
public:
    ShelfHeader* header() const { return m_headerBar; }
    // The header's "Permission needed" button: the permissions panel, anchored at it, lists what is missing
    // (or closes when it is open). Nothing without a trust service.
    void showPermissions(QWidget* anchor);
    PermissionPanel* permissionPanel() const { return m_permissionPanel; }

private:
    void buildHeader();
    PermissionPanel* m_permissionPanel = nullptr; // made on first use
    // The cards scrolled: the header's backdrop follows.
    void headerScrolled();
    ShelfHeader* m_headerBar = nullptr;

    // --- Menus: item menu, tab menus, confirmations, pinboard editor (PanelControllerMenus.cpp) -----------
public:
    // The menus, confirmation cards and editors of the shelf (made on first use).
    ShelfMenus& menus();
    void showBoardMenu(const Board& board, QWidget* tab);
    void showClearMenu(std::optional<ClipKind> kind, bool code, const QString& title, QWidget* tab);
    void showSnippetsMenu(QWidget* tab);
    // The one road to a new pinboard: the add-pinboard button (no items, no anchor), the item menu and the
    // selection bar's pin menu.
    void createBoard(const QList<Clip>& pinning, QWidget* anchor);
    // Closes every menu, card and editor (the shelf hides).
    void closeMenus();
    // The pinboard or text-shortcut editor is open: keys belong to it.
    bool menuEditorOpen() const;
    // What menu rows ask of other areas of the shelf; each area sets its own when it wires in. A request
    // that is not set does nothing.
    struct MenuRequests {
        std::function<void(const QList<Clip>&)> showMoodboard;
        std::function<void(const Board&)> showBoardAsMoodboard;
        std::function<void(const QList<Clip>&)> startStack;
        std::function<void(const QList<Clip>&)> confirmDelete;
        std::function<void(const QList<Clip>&)> saveToDisk;
        std::function<void(const Board&)> chooseBoard;
        std::function<void(bool)> setPreviewEditing;
    };
    MenuRequests menuRequests;

private:
    class MenuHost;
    // Both children of the controller.
    MenuHost* m_menuHost = nullptr;
    ShelfMenus* m_menus = nullptr;
};

} // namespace velmo
