#pragma once

#include "platform/WindowStates.h"

#include <QHash>

namespace velmo::test {

// Records the states asked for each window; `available` false answers as if there were no window manager.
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

    bool available = true;
    int calls = 0;
    QHash<quintptr, QList<State>> applied;
};

} // namespace velmo::test
