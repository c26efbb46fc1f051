#pragma once

#include <QObject>

namespace velmo {

enum class SessionEvent {
    willSleep,
    didWake,
    sessionResignedActive,
    sessionBecameActive,
};

// Tells when the machine goes to sleep or wakes, and when the user's session stops or starts being the
// active one. GUI thread; its signals are emitted on the GUI thread.
class SessionMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    // Emits the signal of `event`.
    void announce(SessionEvent event)
    {
        switch (event) {
        case SessionEvent::willSleep:
            Q_EMIT willSleep();
            break;
        case SessionEvent::didWake:
            Q_EMIT didWake();
            break;
        case SessionEvent::sessionResignedActive:
            Q_EMIT sessionDidResignActive();
            break;
        case SessionEvent::sessionBecameActive:
            Q_EMIT sessionDidBecomeActive();
            break;
        }
    }

Q_SIGNALS:
    void willSleep();
    void didWake();
    void sessionDidResignActive();
    void sessionDidBecomeActive();
};

} // namespace velmo
