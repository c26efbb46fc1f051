#pragma once

#include "platform/NotificationCenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <optional>

class QDBusMessage;
class QDBusServiceWatcher;

namespace velmo {

// Notifications through org.freedesktop.Notifications on the session bus, with a default action. Opened
// notifications are believed only from the service's current owner and only for notifications this object
// posted. The owner is known from the bus's NameOwnerChanged signal (and one asynchronous question at start), so
// that no signal handler waits on the bus. Without a service it stays quiet and says so once in the log. GUI
// thread.
class DBusNotificationCenter final : public NotificationCenter {
    Q_OBJECT
public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";
    static constexpr const char* appName = "Velmo";
    static constexpr const char* appIcon = "app.velmo.Velmo";

    explicit DBusNotificationCenter(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~DBusNotificationCenter() override;

    QFuture<bool> authorize() override;
    QFuture<bool> post(const NotificationRequest& request) override;
    void withdraw(const QString& identifier) override;

    // What the service answered to GetCapabilities, once it has answered.
    const std::optional<QStringList>& capabilities() const { return m_capabilities; }
    // The text that goes into the notification body: the subtitle and the body on two lines, escaped when
    // the service reads markup.
    static QString bodyText(const NotificationRequest& request, bool markup);

private Q_SLOTS:
    void actionInvoked(uint id, const QString& action, const QDBusMessage& message);
    void notificationClosed(uint id, uint reason, const QDBusMessage& message);
    void ownerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    // Asks the service for its capabilities; the answer is whether it answered.
    QFuture<bool> withCapabilities();
    QFuture<bool> send(const NotificationRequest& request);
    void close(uint id);
    bool fromOwner(const QDBusMessage& message) const;
    void unavailable(const QString& why);

    QDBusConnection m_bus;
    // Follows the service's owner; deleted first, before anything it reports to.
    QDBusServiceWatcher* m_ownerWatch = nullptr;
    // The unique name of the service's present owner; empty while nobody owns it or before the bus answered.
    QString m_owner;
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
