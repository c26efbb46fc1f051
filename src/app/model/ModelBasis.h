#pragma once

#include "model/Clip.h"

#include <QDateTime>
#include <QList>
#include <chrono>
#include <functional>
#include <utility>

namespace velmo {

class HistoryStore;

// What every part of the application model stands on: the history store (missing while it opens), the wall
// clock and the history's clock, the demonstration flag and whether the program is shutting down. GUI thread.
class ModelBasis {
public:
    using BootClockReading = std::function<std::chrono::milliseconds()>;
    // `clock` gives wall-clock time, the current time when unset; `bootClock` the time since the system started,
    // suspend included (BootClock when unset).
    ModelBasis(HistoryStore* store, std::function<QDateTime()> clock, bool demo, BootClockReading bootClock = {});

    HistoryStore* store() const { return m_store; }
    void setStore(HistoryStore& store) { m_store = &store; }
    // Wall-clock time, for what the user sets by the clock (reminders, pauses).
    QDateTime now() const { return m_clock(); }
    // The time copies are stamped with and the history's ages are measured against: the wall clock as it stood
    // when the model was made, moved on by the boot clock. A wall clock set ahead or back while the program runs
    // ages nothing; the next run believes the wall clock again, so a machine switched off for weeks finds its
    // history aged.
    QDateTime historyNow() const { return m_runStart.addMSecs((m_bootClock() - m_bootAtStart).count()); }
    bool demo() const { return m_demo; }
    bool isShutDown() const { return m_shutDown; }
    void shutDown() { m_shutDown = true; }

    // Items in the order they were first put on the clipboard last: oldest copy first, ties as given.
    static QList<Clip> inCopyOrder(QList<Clip> items);

private:
    HistoryStore* m_store;
    std::function<QDateTime()> m_clock;
    BootClockReading m_bootClock;
    QDateTime m_runStart;
    std::chrono::milliseconds m_bootAtStart { 0 };
    const bool m_demo;
    bool m_shutDown = false;
};

} // namespace velmo
