#pragma once

#include "platform/FrontApplication.h"

#include <QMap>

namespace velmo::test {

// The application in front is whatever the test says; activate() also tells the observers.
class FakeFrontApplication final : public FrontApplication {
public:
    std::optional<RunningApplication> front;
    QList<qint64> runningPids;

    std::optional<RunningApplication> frontmost() override { return front; }
    bool isRunning(const RunningApplication& app) override { return runningPids.contains(app.pid); }
    int addActivationObserver(ActivationHandler handler) override
    {
        m_observers.insert(++m_nextToken, std::move(handler));
        return m_nextToken;
    }
    void removeActivationObserver(int token) override { m_observers.remove(token); }

    void activate(const RunningApplication& app)
    {
        front = app;
        for (const auto& handler : QMap(m_observers))
            handler(app);
    }

private:
    QMap<int, ActivationHandler> m_observers;
    int m_nextToken = 0;
};

} // namespace velmo::test
