#pragma once

#include "app/model/Shelf.h"
#include "cards/CardLoads.h"
#include "platform/FrontApplication.h"
#include "platform/Scheduler.h"
#include "shelf/window/ShelfVisibility.h"
#include "shelf/window/ShelfWindow.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class AccessibilityTrust;
class AppModel;
class ApplicationInfo;
class CardEntryOverlay;
class CardStrip;
class DesktopOpener;
class DirectPaste;
class FolderChooser;
class ItemPreview;
class SaveFileChooser;
class ScreenPicker;
class ShelfCards;
class ShelfCommands;
class MoodboardEntry;
class MoodboardSources;
class ShelfDragArea;
class ShelfEmptyState;
class ShelfFirstFrame;
class ShelfFreshMarker;
class ShelfMemoryRelease;
class ShelfHeader;
class ShelfKeyboard;
class ShelfPreviewArea;
class ShelfScrollView;
class ShelfSelectionArea;
class ShelfState;
class ShortcutPreferences;
class WindowStack;
class WindowStates;

// The shelf: builds its window and the parts that work on it, places them, and answers the shell. The parts
// share one ShelfState (the rendered list, the selection, the layout edge) and listen to it: the cards
// (ShelfCards), the new-items plate, the selection and its bar, the preview bubble, drag out and saving, the
// keyboard, and the commands that keys, menus and the bar lead to. The controller keeps the header and the
// status line in line with the model at each reload, lays the shelf out per edge and runs the show-and-hide
// cycle (ShelfVisibility) through its window host (ShelfWindowHost). GUI thread.
class ShelfController : public Shelf {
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
        // Pictures, page data and contents for moodboard tiles; without them the moodboard commands beep.
        MoodboardSources* moodboardSources = nullptr;
    };

    explicit ShelfController(Services services, QObject* parent = nullptr);
    ~ShelfController() override;

    // --- Shelf --------------------------------------------------------------------------------------------
    void show(bool animated) override;
    void hide(bool restoreFocus) override;
    void toggle(bool animated) override;
    void reload(bool shortcutsChanged) override;
    void applyCardSize() override;
    void reveal(const QString& id) override;
    void rememberFrontmostApplication() override;
    bool isVisible() const override;

    // --- The window and the parts -------------------------------------------------------------------------
    ShelfWindow* window() const { return m_window; }
    ShelfHeader* header() const { return m_header; }
    ShelfScrollView* scroll() const { return m_scroll; }
    CardStrip* collection() const { return m_collection; }
    ShelfState& state() const { return *m_state; }
    ShelfCards& cards() const { return *m_cards; }
    ShelfFreshMarker& freshMarker() const { return *m_fresh; }
    ShelfEmptyState& emptyState() const { return *m_empty; }
    ShelfSelectionArea& selection() const { return *m_selection; }
    ShelfPreviewArea& preview() const { return *m_preview; }
    ShelfDragArea& drag() const { return *m_drag; }
    ShelfKeyboard& keyboard() const { return *m_keyboard; }
    ShelfCommands& commands() const { return *m_commands; }
    // The moodboard's entry; none without moodboard sources.
    MoodboardEntry* moodboard() const { return m_moodboard; }
    // What the hidden shelf gives back.
    ShelfMemoryRelease& memoryRelease() const { return *m_memoryRelease; }

    // The date of "now" for the status line's pause text; the real clock when unset (tests pin it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // The pause text's locale; the system's when unset.
    void setLocale(const QLocale& locale) { m_locale = locale; }

    // Arranges header, strip, empty state and bars for the edge and fits the cards.
    void applyLayout(ShelfEdge edge);

private:
    void buildWindow();
    void buildHeader();
    void buildParts();
    void buildVisibility();
    // The header's tabs, counts, saved button and search box follow the model.
    void reloadHeader();
    // The status line and the mascots' resting state.
    void reloadStatus();
    // Fits the cards to the shelf's present size: card size and strip insets for the edge.
    void fitCardsToShelf();
    void screensChanged();
    void applicationStateChanged(Qt::ApplicationState state);
    void handleCopied(bool paste);
    QDateTime now() const;

    AppModel& m_model;
    Services m_services;

    // --- The window, its views and its parts ---------------------------------------------------------------
    QPointer<ShelfWindow> m_window;
    QWidget* m_content = nullptr; // the window's surface; every view below lies on it
    ShelfHeader* m_header = nullptr;
    ShelfScrollView* m_scroll = nullptr;
    CardStrip* m_collection = nullptr;
    ShelfState* m_state = nullptr;
    ShelfCards* m_cards = nullptr;
    ShelfFreshMarker* m_fresh = nullptr;
    ShelfEmptyState* m_empty = nullptr;
    ShelfSelectionArea* m_selection = nullptr;
    ShelfPreviewArea* m_preview = nullptr;
    ShelfDragArea* m_drag = nullptr;
    ShelfKeyboard* m_keyboard = nullptr;
    ShelfCommands* m_commands = nullptr;
    MoodboardEntry* m_moodboard = nullptr;

    // --- Showing and hiding (the cycle's own state is in ShelfVisibility) ------------------------------------
    std::unique_ptr<ShelfVisibilityHost> m_visibilityHost;
    std::unique_ptr<ShelfVisibility> m_visibility;
    ShelfFirstFrame* m_firstFrame = nullptr; // logs each show's first painted frame
    ShelfMemoryRelease* m_memoryRelease = nullptr; // gives memory back a while after a hide

    std::function<QDateTime()> m_clock;
    std::optional<QLocale> m_locale;
};

} // namespace velmo
