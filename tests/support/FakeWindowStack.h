/*
 * Answers window queries from lists and a flag that the test fills in, and only records
 * activations, in call order, for the test to check.
 */
#pragma once

#include "platform/WindowStack.h"

#include <QList>
#include <QRect>

namespace velmo::test {

// Windows the test places, front-most first.
class FakeWindowStack final : public WindowStack {
public:
    struct Placed {
        QRect frame;
        Window window;
    };
    QList<Placed> windows;
    QList<Window> activated;
    bool escape = false;

    std::optional<Window> windowAt(QPoint global) override
    {
        // The first hit wins: with 100×100 frames at (0, 0) and (50, 50), point (60, 60) gives
        // whichever is listed first.
        for (const Placed& placed : windows)
            if (placed.frame.contains(global))
                return placed.window;
        return std::nullopt;
    }
    void activate(const Window& window) override { activated.append(window); }
    bool escapeHeld() override { return escape; }
    bool activateApplication(const RunningApplication& app) override
    {
        // Repeats are kept, and success is always reported.
        activatedApps.append(app);
        return true;
    }
    QList<RunningApplication> activatedApps;
};

} // namespace velmo::test
