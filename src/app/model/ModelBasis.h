#pragma once

#include "model/Clip.h"

#include <QDateTime>
#include <QList>
#include <functional>
#include <utility>

namespace velmo {

class HistoryStore;

// What every part of the application model stands on: the history store (missing while it opens), the wall
// clock, the demonstration flag and whether the program is shutting down. GUI thread.
class ModelBasis {
public:
    // `clock` gives wall-clock time; the current time when unset.
    ModelBasis(HistoryStore* store, std::function<QDateTime()> clock, bool demo)
        : m_store(store)
        , m_clock(std::move(clock))
        , m_demo(demo)
    {
        if (!m_clock)
            m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    }

    HistoryStore* store() const { return m_store; }
    void setStore(HistoryStore& store) { m_store = &store; }
    QDateTime now() const { return m_clock(); }
    bool demo() const { return m_demo; }
    bool isShutDown() const { return m_shutDown; }
    void shutDown() { m_shutDown = true; }

    // Items in the order they were first put on the clipboard last: oldest copy first, ties as given.
    static QList<Clip> inCopyOrder(QList<Clip> items);

private:
    HistoryStore* m_store;
    std::function<QDateTime()> m_clock;
    const bool m_demo;
    bool m_shutDown = false;
};

} // namespace velmo
