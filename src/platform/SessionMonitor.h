#pragma once

#include <functional>

namespace velmo {

enum class SessionEvent {
    willSleep,
    didWake,
    sessionResignedActive,
    sessionBecameActive,
};

// Tells when the machine goes to sleep or wakes, and when the user's session stops or starts being the
// active one. GUI thread; handlers run on the GUI thread.
class SessionMonitor {
public:
    using Handler = std::function<void(SessionEvent)>;

    virtual ~SessionMonitor() = default;

    virtual int addObserver(Handler handler) = 0;
    virtual void removeObserver(int token) = 0;
};

} // namespace velmo
