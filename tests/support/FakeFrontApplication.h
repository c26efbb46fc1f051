#pragma once

#include "platform/FrontApplication.h"

#include <QList>

namespace velmo::test {

// The application in front is whatever the test says; activate() also announces it. Window activation
// requests are recorded; a window manager that grants them makes the window active, one that refuses
// (`refuseActivation`) leaves everything as it was.
class FakeFrontApplication final : public FrontApplication {
    Q_OBJECT
public:
    std::optional<RunningApplication> front;
    QList<qint64> runningPids;
    WindowId active = 0;
    QList<WindowId> activationRequests;
    bool refuseActivation = false;

    std::optional<RunningApplication> frontmost() override { return front; }
    bool isRunning(const RunningApplication& app) override { return runningPids.contains(app.pid); }
    WindowId activeWindow() override { return active; }
    bool activate(WindowId window) override
    {
        if (window == 0)
            return false;
        activationRequests.append(window);
        if (!refuseActivation)
            active = window;
        return true;
    }

    void activate(const RunningApplication& app)
    {
        front = app;
        Q_EMIT didActivateApplication(app);
    }
};

} // namespace velmo::test
