#pragma once

#include "shelf/window/ShelfVisibilityHost.h"
#include "shelf/window/ShelfWindow.h"

#include <QPointer>

namespace velmo {

class CopyPaste;
class HistoryList;
class PermissionNeeds;
class Preferences;
class CardEntryOverlay;
class CardStrip;
class ShelfController;
class ShelfCards;
class ShelfEmptyState;
class ShelfHeader;
class ShelfScrollView;
class ShelfState;
class WindowStates;

// The shelf's window, list and header as the show-and-hide cycle sees them (ShelfVisibilityHost): places,
// orders in and out and animates the window, puts the list back on the default list and renders its first
// page, lets the first cards enter, and shows the permission button. What lives only while the shelf is open
// closes through ShelfState::closing. GUI thread.
class ShelfWindowHost final : public ShelfVisibilityHost {
public:
    struct Services {
        HistoryList& history;
        CopyPaste& paste;
        const PermissionNeeds& permissions;
        Preferences& prefs;
        ShelfState& state;
        WindowStates& windowStates;
        // The shelf as a whole: it reloads from the model and lays itself out for an edge.
        ShelfController& shelf;
        ShelfWindow& window;
        ShelfScrollView& scroll;
        CardStrip& strip;
        ShelfCards& cards;
        ShelfHeader& header;
        ShelfEmptyState& empty;
    };

    explicit ShelfWindowHost(Services services);
    ~ShelfWindowHost() override;

    bool isWindowVisible() const override;
    QRect windowFrame() const override;
    double windowOpacity() const override;
    FrontApplication::WindowId windowId() const override;
    std::optional<ShelfEdge> layoutEdge() const override;
    void acceptMouseEvents() override;
    void activateWindow() override;

    void clearSelection() override;
    void setPasteTarget(const std::optional<RunningApplication>& app) override;
    void setFreshCutoff(const QDateTime& cutoff) override;
    std::optional<ShelfPlacement> placement() const override;
    void applyDefaultList() override;
    void placeWindow(const ShelfPlacement& placement) override;
    QFuture<void> loadFirstPage() override;
    void renderFirstPage() override;
    void orderFront(const QRect& frame, double opacity) override;
    void animateWindow(const QRect& frame, double opacity, double seconds, const QEasingCurve& curve) override;
    int visibleCardCount() const override;
    void setCardEntries(const QList<CardEntry>& entries) override;

    void closeTransients() override;
    void orderOut(const QRect& frame) override;

    QList<MissingPermission> missingPermissions() const override;
    void fadePermissionButton(double opacity, double seconds) override;
    void hidePermissionButton() override;
    void updateStatusVisibility() override;
    void reload() override;

private:
    // Keeps the window above others, on every desktop and off taskbars and pagers (the window manager drops
    // the states of a withdrawn window: every ordering in sets them again).
    void applyWindowStates();

    Services m_s;
    QPointer<ShelfWindow> m_window; // gone while the shelf is being taken down
    CardEntryOverlay* m_entryOverlay = nullptr; // made when cards first enter
};

} // namespace velmo
