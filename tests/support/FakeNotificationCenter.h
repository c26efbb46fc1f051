#pragma once

#include "platform/NotificationCenter.h"

#include <QList>
#include <QMap>
#include <QPromise>
#include <QTimer>
#include <memory>

namespace velmo::test {

// Notifications kept in memory: what is on screen by identifier, every request posted, every withdrawal.
// Answers come on the next turn of the event loop, as the real service's do.
class FakeNotificationCenter final : public NotificationCenter {
    Q_OBJECT
public:
    QFuture<bool> authorize() override { return later(); }
    QFuture<bool> post(const NotificationRequest& request) override
    {
        if (allowed) {
            posted.append(request);
            shown.insert(request.identifier, request);
        }
        return later();
    }
    void withdraw(const QString& identifier) override
    {
        withdrawn.append(identifier);
        shown.remove(identifier);
    }
    // The user clicks the notification.
    void open(const QString& identifier) { Q_EMIT activated(identifier); }

    bool allowed = true;
    QList<NotificationRequest> posted;
    QMap<QString, NotificationRequest> shown;
    QStringList withdrawn;

private:
    // Whether notifications are allowed, answered on the next turn.
    QFuture<bool> later()
    {
        auto answer = std::make_shared<QPromise<bool>>();
        answer->start();
        QTimer::singleShot(0, this, [this, answer] {
            answer->addResult(allowed);
            answer->finish();
        });
        return answer->future();
    }
};

} // namespace velmo::test
