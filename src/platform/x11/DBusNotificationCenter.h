#pragma once

#include "platform/NotificationCenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <optional>

class QDBusMessage;

namespace velmo {

// Notifications through org.freedesktop.Notifications on the session bus, with a default action. Opened
// notifications are believed only from the service's current owner and only for notifications this object
// posted. Without a service it stays quiet and says so once in the log. GUI thread.
class DBusNotificationCenter final : public NotificationCenter {
    Q_OBJECT
public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";
    static constexpr const char* appName = "Velmo";
    static constexpr const char* appIcon = "app.velmo.Velmo";

    explicit DBusNotificationCenter(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    void authorize(Answer done) override;
    void post(const NotificationRequest& request, Answer done) override;
    void withdraw(const QString& identifier) override;

    // What the service answered to GetCapabilities, once it has answered.
    const std::optional<QStringList>& capabilities() const { return m_capabilities; }
    // The text that goes into the notification body: the subtitle and the body on two lines, escaped when
    // the service reads markup.
    static QString bodyText(const NotificationRequest& request, bool markup);

private Q_SLOTS:
    void actionInvoked(uint id, const QString& action, const QDBusMessage& message);
    void notificationClosed(uint id, uint reason, const QDBusMessage& message);

private:
    void withCapabilities(std::function<void(bool)> next);
    void send(const NotificationRequest& request, Answer done);
    void close(uint id);
    bool fromOwner(const QDBusMessage& message) const;
    void unavailable(const QString& why);

    QDBusConnection m_bus;
    std::optional<QStringList> m_capabilities;
    // The service's ids of the notifications on screen, both ways.
    QHash<QString, uint> m_shown;
    QHash<uint, QString> m_issued;
    // Notify calls still waiting for their id, by identifier, and those withdrawn meanwhile.
    QHash<QString, QList<quint64>> m_inFlight;
    QSet<quint64> m_closeOnReply;
    quint64 m_lastTicket = 0;
    bool m_toldUnavailable = false;
};

} // namespace velmo
