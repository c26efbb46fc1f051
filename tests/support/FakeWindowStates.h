#pragma once

#include "platform/WindowStates.h"

#include <QHash>

namespace velmo::test {

// Records the states asked for and dropped for each window; `available` false answers as if there were no window
// manager.
class FakeWindowStates final : public WindowStates {
public:
    bool apply(quintptr window, const QList<State>& states) override
    {
        ++calls;
        if (!available)
            return false;
        applied[window] = states;
        return true;
    }
    bool clear(quintptr window, const QList<State>& states) override
    {
        ++calls;
        if (!available)
            return false;
        cleared[window] = states;
        applied[window].removeIf([&](State state) { return states.contains(state); });
        return true;
    }

    bool available = true;
    int calls = 0;
    QHash<quintptr, QList<State>> applied;
    QHash<quintptr, QList<State>> cleared;
};

} // namespace velmo::test
