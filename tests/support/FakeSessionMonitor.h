#pragma once

#include "platform/SessionMonitor.h"

#include <QMap>

namespace velmo::test {

// Sleep and session changes happen when the test sends them.
class FakeSessionMonitor final : public SessionMonitor {
public:
    int addObserver(Handler handler) override
    {
        m_observers.insert(++m_nextToken, std::move(handler));
        return m_nextToken;
    }
    void removeObserver(int token) override { m_observers.remove(token); }

    void send(SessionEvent event)
    {
        for (const auto& handler : QMap(m_observers))
            handler(event);
    }
    int observerCount() const { return int(m_observers.size()); }

private:
    QMap<int, Handler> m_observers;
    int m_nextToken = 0;
};

} // namespace velmo::test
