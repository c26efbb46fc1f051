#pragma once

#include "platform/SessionMonitor.h"

namespace velmo::test {

// Sleep and session changes happen when the test sends them.
class FakeSessionMonitor final : public SessionMonitor {
    Q_OBJECT
public:
    void send(SessionEvent event) { announce(event); }
    int observerCount() const
    {
        return receivers(SIGNAL(willSleep())) + receivers(SIGNAL(didWake()))
            + receivers(SIGNAL(sessionDidResignActive())) + receivers(SIGNAL(sessionDidBecomeActive()));
    }
};

} // namespace velmo::test
