#pragma once

#include "platform/NotificationCenter.h"

#include <QList>
#include <QMap>
#include <QTimer>

namespace velmo::test {

// Notifications kept in memory: what is on screen by identifier, every request posted, every withdrawal.
// Answers come on the next turn of the event loop, as the real service's do.
class FakeNotificationCenter final : public NotificationCenter {
    Q_OBJECT
public:
    void authorize(Answer done) override
    {
        QTimer::singleShot(0, this, [this, done = std::move(done)] { done(allowed); });
    }
    void post(const NotificationRequest& request, Answer done) override
    {
        if (allowed) {
            posted.append(request);
            shown.insert(request.identifier, request);
        }
        QTimer::singleShot(0, this, [this, done = std::move(done)] { done(allowed); });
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
};

} // namespace velmo::test
