/*
 * Stands in for the window side of the shelf so that a test can step through showing and hiding
 * without a real window or real time. Setters write plain fields that the getters read straight
 * back, and many of the calls also append their name to one shared log, which lets a test check
 * their order. Two things stay pending until the test moves them on: a page load, ended by
 * completeLoad, and a window animation, ended by finishAnimation.
 */
#pragma once

#include "shelf/window/ShelfVisibilityHost.h"

#include <QCoreApplication>
#include <QPromise>
#include <QStringList>
#include <memory>

namespace velmo::test {

// A shelf controller and window that only keep their state and note what they were asked, in order.
class FakeVisibilityHost final : public ShelfVisibilityHost {
public:
    // --- what the test sets
    std::optional<ShelfPlacement> screenPlacement = ShelfPlacement { QRect(8, 427, 1264, 365), ShelfEdge::bottom };
    int cardsInView = 20;
    QList<MissingPermission> missing;
    FrontApplication::WindowId id = 0x500001;

    // --- state as the cycle left it
    bool visible = false;
    QRect frame;
    double opacity = 1;
    std::optional<ShelfEdge> edge;
    // Nothing in this class sets it to true; a test does so first to see acceptMouseEvents or
    // orderOut clear it.
    bool mouseIgnored = false;
    std::optional<RunningApplication> pasteTarget;
    QDateTime freshCutoff;
    // One promise per loadFirstPage call, oldest first and kept after finishing, so an index stays
    // valid. They are held by shared_ptr because QPromise can't be copied.
    QList<std::shared_ptr<QPromise<void>>> loads;
    QList<CardEntry> cards;
    int entryFrames = 0;
    bool permissionButtonShown = false;
    double permissionOpacity = 0;
    QStringList log;
    int reloads = 0;
    // Mutable because the const missingPermissions counts its calls here.
    mutable int permissionReads = 0;

    // --- the window's animation, run by the test
    struct Animation {
        QRect frame;
        double opacity;
        double seconds;
    };
    std::optional<Animation> running;
    // Jumps to the end values of the pending animation; with none pending, frame and opacity stay
    // as they are.
    void finishAnimation()
    {
        if (!running)
            return;
        frame = running->frame;
        opacity = running->opacity;
        running.reset();
    }
    // Finishes a load and lets the cycle hear it.
    void completeLoad(int index = 0)
    {
        loads.at(index)->finish();
        // Future watchers are told through posted events, so these are delivered here rather than
        // at some later turn of an event loop.
        QCoreApplication::sendPostedEvents();
    }

    bool isWindowVisible() const override { return visible; }
    QRect windowFrame() const override { return frame; }
    double windowOpacity() const override { return opacity; }
    FrontApplication::WindowId windowId() const override { return id; }
    std::optional<ShelfEdge> layoutEdge() const override { return edge; }
    void acceptMouseEvents() override { mouseIgnored = false; }
    void activateWindow() override { log << QStringLiteral("activateWindow"); }
    void clearSelection() override { log << QStringLiteral("clearSelection"); }
    void setPasteTarget(const std::optional<RunningApplication>& app) override { pasteTarget = app; }
    void setFreshCutoff(const QDateTime& cutoff) override { freshCutoff = cutoff; }
    std::optional<ShelfPlacement> placement() const override { return screenPlacement; }
    void applyDefaultList() override { log << QStringLiteral("applyDefaultList"); }
    void placeWindow(const ShelfPlacement& p) override
    {
        frame = p.frame;
        edge = p.edge;
        log << QStringLiteral("placeWindow");
    }
    QFuture<void> loadFirstPage() override
    {
        loads.append(std::make_shared<QPromise<void>>());
        loads.last()->start();
        log << QStringLiteral("loadFirstPage");
        return loads.last()->future();
    }
    void renderFirstPage() override { log << QStringLiteral("renderFirstPage"); }
    void orderFront(const QRect& f, double o) override
    {
        // Drops a pending animation, or a later finishAnimation would overwrite the frame and
        // opacity set here.
        running.reset();
        frame = f;
        opacity = o;
        visible = true;
        log << QStringLiteral("orderFront");
    }
    void animateWindow(const QRect& f, double o, double seconds, const QEasingCurve&) override
    {
        // Only the target is kept: after a fade from 1 to 0 is asked for, windowOpacity() still
        // gives 1 until finishAnimation. A second call replaces a target not yet reached.
        running = Animation { f, o, seconds };
        log << QStringLiteral("animateWindow");
    }
    int visibleCardCount() const override { return cardsInView; }
    void setCardEntries(const QList<CardEntry>& entries) override
    {
        cards = entries;
        ++entryFrames;
    }
    void closeTransients() override { log << QStringLiteral("closeTransients"); }
    void orderOut(const QRect& f) override
    {
        running.reset();
        visible = false;
        // A hidden window reports full opacity again, whatever a fade had left.
        opacity = 1;
        frame = f;
        mouseIgnored = false;
        log << QStringLiteral("orderOut");
    }
    QList<MissingPermission> missingPermissions() const override
    {
        ++permissionReads;
        return missing;
    }
    // Takes the end opacity at once and ignores the duration. A fade to 0 still counts as shown
    // until hidePermissionButton.
    void fadePermissionButton(double o, double) override
    {
        permissionButtonShown = true;
        permissionOpacity = o;
    }
    void hidePermissionButton() override { permissionButtonShown = false; }
    void updateStatusVisibility() override { log << QStringLiteral("updateStatusVisibility"); }
    void reload() override { ++reloads; }
};

} // namespace velmo::test
