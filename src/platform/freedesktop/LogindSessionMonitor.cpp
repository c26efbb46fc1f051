/*
 * Turns logind's D-Bus signals into session events. The constructor subscribes to the manager's
 * sleep signal at once, then asks which session this process belongs to, and subscribes to that
 * object's property changes when the answer comes. Both slots end in announce(); the activity slot
 * first compares with m_active, so a repeated value is not announced twice.
 */
#include "platform/freedesktop/LogindSessionMonitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QLoggingCategory>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcSession, "app.velmo.platform.session")
    const QString kService = QStringLiteral("org.freedesktop.login1");
} // namespace

LogindSessionMonitor::LogindSessionMonitor(QObject* parent)
    : SessionMonitor(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qCDebug(lcSession) << "no system bus: sleep and session changes are not followed";
        return;
    }
    bus.connect(kService, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    // Signals come from the session's own object path, which "auto" only aliases. The path is asked for
    // without waiting: the start goes on, and the session is followed from the answer on.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"));
    // The method takes an unsigned 32-bit number, while applicationPid() gives a 64-bit one;
    // without the cast the argument's D-Bus type would not match.
    call << quint32(QCoreApplication::applicationPid());
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // An error or the 5 second time-out leaves this path in place, so a subscription is made
        // either way.
        QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/auto");
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            sessionPath = qvariant_cast<QDBusObjectPath>(reply.arguments().first()).path();
        QDBusConnection::systemBus().connect(kService, sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"), this, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    });
}

void LogindSessionMonitor::prepareForSleep(bool sleeping)
{
    announce(sleeping ? SessionEvent::willSleep : SessionEvent::didWake);
}

void LogindSessionMonitor::propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
{
    // One PropertiesChanged signal serves all interfaces of an object and names just the
    // properties that changed.
    if (interface != QLatin1String("org.freedesktop.login1.Session") || !changed.contains(QStringLiteral("Active")))
        return;
    const bool active = changed.value(QStringLiteral("Active")).toBool();
    // m_active starts as true, so a first report of true announces nothing, while a first false
    // announces sessionResignedActive.
    if (active == m_active)
        return;
    m_active = active;
    announce(active ? SessionEvent::sessionBecameActive : SessionEvent::sessionResignedActive);
}

} // namespace velmo
