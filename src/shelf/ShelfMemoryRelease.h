#pragma once

#include "platform/Scheduler.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace velmo {

// Gives back, a while after the shelf hides (or starts hidden), the memory a hidden shelf need not keep: the cards'
// drawn pictures, shadows beyond a small cache, Qt's cached pixmaps, the window's backing store; then the freed heap
// goes back to the system. A show before the release cancels it. Also empties Qt's pixmap cache right after each
// frame a shown shelf draws: the platform's effects put a copy of each card they draw there and never read it back
// (the shelf keeps the pictures it draws itself), and a cache with anything in it wakes the program every 30 seconds
// to shrink it. Emptying it invalidates and repaints nothing, and needs no timer of its own. GUI thread.
class ShelfMemoryRelease final : public QObject {
    Q_OBJECT
public:
    static constexpr Scheduler::Duration releaseDelay { 5000 };
    // The shadows and pixmaps kept for the next show (a resting card needs one shadow per look and size).
    static constexpr int keptShadows = 6;

    ShelfMemoryRelease(QWidget& window, Scheduler& scheduler, QObject* parent = nullptr);
    ~ShelfMemoryRelease() override;

    // Releases now (the hide's delay is skipped); nothing while the window is shown.
    void release();
    // The shown shelf drew a frame: Qt's pixmap cache is emptied, which also stops its flush timer.
    void settle();
    // Releases done since the start.
    int releases() const { return m_releases; }

Q_SIGNALS:
    // The shelf's own parts were released: the owners of other caches the shelf filled drop theirs now, before
    // the heap goes back to the system.
    void releasing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRelease();
    void cancelPending();
    // Settles once the frame being drawn is done (a posted call, not a timer; frames drawn together settle once).
    void settleAfterFrame();

    QPointer<QWidget> m_window;
    Scheduler& m_scheduler;
    Scheduler::TaskId m_pending = 0;
    int m_releases = 0;
    bool m_settlePosted = false;
};

} // namespace velmo
