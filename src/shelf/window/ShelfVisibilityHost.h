#pragma once

#include "app/permissions/MissingPermission.h"
#include "model/ShelfEdge.h"
#include "platform/FrontApplication.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QFuture>
#include <QList>
#include <QRect>
#include <functional>
#include <optional>

namespace velmo {

// Where an opening shelf goes: its frame on the chosen screen (global coordinates) and the edge it sits on.
struct ShelfPlacement {
    QRect frame;
    ShelfEdge edge = ShelfEdge::bottom;

    bool operator==(const ShelfPlacement&) const = default;
};

// How one of the first cards enters: its opacity and how far it still sits below its place.
struct CardEntry {
    double opacity = 1;
    double rise = 0;

    bool operator==(const CardEntry&) const = default;
};

// What the show-and-hide cycle asks of the shelf's controller and window. Every call happens on the GUI
// thread, from ShelfVisibility only; none of them calls back into it.
class ShelfVisibilityHost {
public:
    virtual ~ShelfVisibilityHost() = default;

    // --- The window ------------------------------------------------------------------------------------
    // Mapped, fading out or not.
    virtual bool isWindowVisible() const = 0;
    virtual QRect windowFrame() const = 0;
    virtual double windowOpacity() const = 0;
    // Its native handle, for the window manager; 0 before it has one.
    virtual FrontApplication::WindowId windowId() const = 0;
    // The edge of the last layout; none before the first.
    virtual std::optional<ShelfEdge> layoutEdge() const = 0;
    // Lets the window take mouse events again (a drag out of the shelf makes it ignore them).
    virtual void acceptMouseEvents() = 0;
    // Makes the mapped window key and front, with the card strip as its focus.
    virtual void activateWindow() = 0;

    // --- Opening ---------------------------------------------------------------------------------------
    // Clears the selection, the keyboard focus card and the range anchor.
    virtual void clearSelection() = 0;
    // The application in front before the shelf opened, where a paste goes.
    virtual void setPasteTarget(const std::optional<RunningApplication>& app) = 0;
    // Items copied after this time are new.
    virtual void setFreshCutoff(const QDateTime& cutoff) = 0;
    // The screen under the pointer (else the main one) and the frame for the edge of the settings there;
    // none when there is no screen at all. Changes nothing.
    virtual std::optional<ShelfPlacement> placement() const = 0;
    // Puts the list back on the default list of the settings, search and filters cleared, without loading.
    virtual void applyDefaultList() = 0;
    // Sets the hidden window's frame and lays its content out for the edge.
    virtual void placeWindow(const ShelfPlacement& placement) = 0;
    // Loads the first page of the list; the future finishes once it is loaded, whatever the outcome.
    virtual QFuture<void> loadFirstPage() = 0;
    // Shows the loaded list in the strip, scrolled to its start.
    virtual void renderFirstPage() = 0;
    // Stops any window animation, gives the window this frame and opacity, maps it and makes it key and
    // front with the card strip as its focus.
    virtual void orderFront(const QRect& frame, double opacity) = 0;
    // Animates the window's frame and opacity from where they are now.
    virtual void animateWindow(const QRect& frame, double opacity, double seconds, const QEasingCurve& curve) = 0;
    // How many cards are in view now, in strip order.
    virtual int visibleCardCount() const = 0;
    // Shows the first cards in view as entering, one entry per card from the first; every other card, and
    // every card for an empty list, is at rest. Called once per frame while the cards enter.
    virtual void setCardEntries(const QList<CardEntry>& entries) = 0;

    // --- Closing ---------------------------------------------------------------------------------------
    // Shuts what lives only while the shelf is open: the new-items plate and button, the modifier badges,
    // the preview bubble (without animation), every popover menu, the editors and the permission panel.
    virtual void closeTransients() = 0;
    // Orders the window out; puts back opacity 1 and this frame, resets the mascots and lets the window take
    // mouse events.
    virtual void orderOut(const QRect& frame) = 0;

    // --- Missing permissions ---------------------------------------------------------------------------
    virtual QList<MissingPermission> missingPermissions() const = 0;
    // Fades the header's permission button towards this opacity, unhiding it first when it is hidden.
    virtual void fadePermissionButton(double opacity, double seconds) = 0;
    virtual void hidePermissionButton() = 0;
    // The header's status line follows whether the button shows.
    virtual void updateStatusVisibility() = 0;
    // Rebuilds the shelf from the model (a granted permission changes what it shows).
    virtual void reload() = 0;
};

} // namespace velmo
