/*
 * Fills in the system clocks where none were given and fixes the starting point of the history's
 * clock.
 */
#include "app/model/ModelBasis.h"

#include "platform/BootClock.h"

#include <algorithm>

namespace velmo {

ModelBasis::ModelBasis(HistoryStore* store, std::function<QDateTime()> clock, bool demo, BootClockReading bootClock)
    : m_store(store)
    , m_clock(std::move(clock))
    , m_bootClock(std::move(bootClock))
    , m_demo(demo)
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    if (!m_bootClock)
        m_bootClock = &BootClock::now;
    // Both are read together, after the defaults are set: historyNow() adds boot time elapsed, so
    // 12:00 plus 90,000 ms gives 12:01:30.
    m_runStart = m_clock();
    m_bootAtStart = m_bootClock();
}

QList<Clip> ModelBasis::inCopyOrder(QList<Clip> items)
{
    std::stable_sort(
        items.begin(), items.end(), [](const Clip& a, const Clip& b) { return a.lastCopied < b.lastCopied; });
    return items;
}

} // namespace velmo
