#pragma once

#include "platform/FrontApplication.h"

#include <QList>

namespace velmo::test {

// The application in front is whatever the test says; activate() also announces it.
class FakeFrontApplication final : public FrontApplication {
    Q_OBJECT
public:
    std::optional<RunningApplication> front;
    QList<qint64> runningPids;

    std::optional<RunningApplication> frontmost() override { return front; }
    bool isRunning(const RunningApplication& app) override { return runningPids.contains(app.pid); }

    void activate(const RunningApplication& app)
    {
        front = app;
        Q_EMIT didActivateApplication(app);
    }
};

} // namespace velmo::test
