#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

namespace velmo {

// One notification as the program asks for it. A request under an identifier that is already shown replaces
// that notification.
struct NotificationRequest {
    QString identifier;
    QString title;
    QString subtitle;
    QString body;
    // The label of the action taken when the user clicks the notification; none when empty.
    QString defaultAction;

    bool operator==(const NotificationRequest&) const = default;
};

// The desktop's notification service: shows, replaces and withdraws the program's notifications and tells
// when the user opened one. GUI thread; answers finish later on the GUI thread, never within the call, and end
// cancelled when the centre goes first.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether notifications can be shown now; false when there is no service or it refuses.
    virtual QFuture<bool> authorize() = 0;
    // Shows the notification at once; the answer is whether the service took it.
    virtual QFuture<bool> post(const NotificationRequest& request) = 0;
    // Takes the notification shown under `identifier` off the screen; nothing when none is shown.
    virtual void withdraw(const QString& identifier) = 0;

Q_SIGNALS:
    // The user opened the notification shown under `identifier`.
    void activated(const QString& identifier);
};

} // namespace velmo
