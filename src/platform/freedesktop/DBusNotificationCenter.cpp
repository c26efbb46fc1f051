/*
 * Shows notifications through the desktop's D-Bus service and reports when the user opens one.
 * post() first learns the service's capabilities if they are unknown, then send() calls Notify
 * without waiting; the reply brings the id, kept in m_shown and m_issued. withdraw() closes by
 * that id, or marks the calls whose id has not come yet. Signals from the service lead from the id
 * back to the identifier, and count only when their sender is m_owner, which the bus keeps up to
 * date.
 */
#include "platform/freedesktop/DBusNotificationCenter.h"

#include "platform/FutureReply.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>
#include <QPromise>
#include <QTimer>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcNotifications, "app.velmo.platform.notifications")
    const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
    // The notification specification uses this key for the action run by a click on the
    // notification itself.
    const QString kDefaultAction = QStringLiteral("default");
    // Calls to the service never wait longer than this for an answer.
    constexpr int kCallTimeout = 5000;

    QString serviceName() { return QString::fromLatin1(DBusNotificationCenter::service); }
    QString servicePath() { return QString::fromLatin1(DBusNotificationCenter::path); }
} // namespace

DBusNotificationCenter::DBusNotificationCenter(QDBusConnection bus, QObject* parent)
    : NotificationCenter(parent)
    , m_bus(std::move(bus))
{
    // Signals are taken from any sender and checked here, so that a foreign sender can be told apart from the
    // service's owner.
    m_bus.connect(QString(), servicePath(), kInterface, QStringLiteral("ActionInvoked"), this,
        SLOT(actionInvoked(uint, QString, QDBusMessage)));
    // The slot signatures are text matched at run time, so a change to a slot's parameters must be
    // repeated here and in the destructor. The trailing QDBusMessage is how a slot learns the
    // sender.
    m_bus.connect(QString(), servicePath(), kInterface, QStringLiteral("NotificationClosed"), this,
        SLOT(notificationClosed(uint, uint, QDBusMessage)));
    // The bus reports every change of the service's owner, and answers the question of the present owner after
    // the changes it reported before: taken in the order they arrive, the last word is the owner.
    m_ownerWatch = new QDBusServiceWatcher(serviceName(), m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    // The watch is in place before the question is sent; the other way round, a change of owner in
    // between could be missed.
    connect(m_ownerWatch, &QDBusServiceWatcher::serviceOwnerChanged, this, &DBusNotificationCenter::ownerChanged);
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("GetNameOwner"));
    ask << serviceName();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, kCallTimeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QString> reply = *finished;
        // An error is the bus saying that nobody owns the name.
        m_owner = reply.isError() ? QString() : reply.value();
    });
}

DBusNotificationCenter::~DBusNotificationCenter()
{
    // Nothing the bus still delivers may reach this object once its own members start to go: the signal hooks
    // and the owner watch end here, while the object is whole.
    m_bus.disconnect(QString(), servicePath(), kInterface, QStringLiteral("ActionInvoked"), this,
        SLOT(actionInvoked(uint, QString, QDBusMessage)));
    // The arguments must equal those given to connect(), or the hook is not found and stays.
    m_bus.disconnect(QString(), servicePath(), kInterface, QStringLiteral("NotificationClosed"), this,
        SLOT(notificationClosed(uint, uint, QDBusMessage)));
    delete m_ownerWatch;
    m_ownerWatch = nullptr;
}

// When the service leaves the bus, newOwner is empty, and fromOwner() then turns every sender
// away.
void DBusNotificationCenter::ownerChanged(const QString& name, const QString& oldOwner, const QString& newOwner)
{
    Q_UNUSED(oldOwner)
    if (name == serviceName())
        m_owner = newOwner;
}

// Called for any failed call, not only for a missing service. The flag is not cleared again, so
// later failures stay out of the log even if the service came back in between.
void DBusNotificationCenter::unavailable(const QString& why)
{
    if (m_toldUnavailable)
        return;
    m_toldUnavailable = true;
    qCInfo(lcNotifications).noquote() << "No notification service answers; reminders and update notices are not"
                                         " shown:"
                                      << why;
}

QFuture<bool> DBusNotificationCenter::withCapabilities()
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(serviceName(), servicePath(), kInterface, QStringLiteral("GetCapabilities"));
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    // The watcher is a child of this object, so an answer that comes after its end reaches nobody.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, answer](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        QDBusPendingReply<QStringList> reply = *finished;
        if (reply.isError()) {
            unavailable(reply.error().message());
            answer->addResult(false);
        } else {
            // Stored before the promise finishes, because the continuation in post() goes on to
            // send(), which reads it. After an error the member keeps its old value.
            m_capabilities = reply.value();
            answer->addResult(true);
        }
        answer->finish();
    });
    return answer->future();
}

// No permission is asked for: true means that the service answered. It is asked anew even when the
// capabilities are known.
QFuture<bool> DBusNotificationCenter::authorize() { return withCapabilities(); }

// Empty parts leave no blank line. Subtitle "Today" and body "a < b" give "Today" and "a < b" on
// two lines, the second as "a &lt; b" with markup; a service without markup would show such an
// escape literally.
QString DBusNotificationCenter::bodyText(const NotificationRequest& request, bool markup)
{
    QStringList lines;
    if (!request.subtitle.isEmpty())
        lines.append(request.subtitle);
    if (!request.body.isEmpty())
        lines.append(request.body);
    const QString text = lines.join(QLatin1Char('\n'));
    // Copied text must never be read as markup (links, pictures) by a service that reads it.
    return markup ? text.toHtmlEscaped() : text;
}

QFuture<bool> DBusNotificationCenter::post(const NotificationRequest& request)
{
    if (m_capabilities)
        return send(request);
    // The request is copied into the lambda, since the caller's reference may be gone by then. The
    // lambda itself returns a future, which unwrap() flattens into one.
    return continueOn(withCapabilities(), this, [this, request](bool ok) {
        return ok ? send(request) : QtFuture::makeReadyFuture(false);
    }).unwrap();
}

QFuture<bool> DBusNotificationCenter::send(const NotificationRequest& request)
{
    const bool markup = m_capabilities && m_capabilities->contains(QStringLiteral("body-markup"));
    // 0 asks for a new notification; the id of one still shown makes the service replace it in
    // place.
    const uint replaces = m_shown.value(request.identifier, 0);
    QStringList actions;
    // The list holds pairs of key and label. Without a label it stays empty, and no default action
    // is offered.
    if (!request.defaultAction.isEmpty())
        actions = { kDefaultAction, request.defaultAction };
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(appIcon));
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    QDBusMessage call
        = QDBusMessage::createMethodCall(serviceName(), servicePath(), kInterface, QStringLiteral("Notify"));
    // Order and C++ types make up the D-Bus signature of Notify: replaces must stay a uint and the
    // last value an int. There, -1 leaves the display time to the service.
    call << QString::fromLatin1(appName) << replaces << QString::fromLatin1(appIcon) << request.title
         << bodyText(request, markup) << actions << hints << -1;
    // Stands for this call until its id is known. The tickets form a list because the same
    // identifier can be posted again before the first reply.
    const quint64 ticket = ++m_lastTicket;
    m_inFlight[request.identifier].append(ticket);
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    auto done = [answer](bool taken) {
        answer->addResult(taken);
        answer->finish();
    };
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, ticket, identifier = request.identifier, done](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            // A reference into the hash, not to be used once the entry is removed below.
            QList<quint64>& waiting = m_inFlight[identifier];
            waiting.removeAll(ticket);
            if (waiting.isEmpty())
                m_inFlight.remove(identifier);
            // Taken out before the error check, so that a failed call leaves no mark behind.
            const bool withdrawn = m_closeOnReply.remove(ticket);
            QDBusPendingReply<uint> reply = *finished;
            if (reply.isError()) {
                // The next service to take the name may have other capabilities, so the next
                // post() asks again. Other errors keep what is known.
                if (reply.error().type() == QDBusError::ServiceUnknown)
                    m_capabilities.reset();
                unavailable(reply.error().message());
                done(false);
                return;
            }
            const uint id = reply.value();
            if (withdrawn) {
                // Withdrawn while the service was still showing it: it goes as soon as its id is known.
                close(id);
                done(true);
                return;
            }
            // If the service answers 9 where 7 was shown, 7 is forgotten, so a late signal about
            // it is ignored.
            if (const uint old = m_shown.value(identifier, 0); old != 0 && old != id)
                m_issued.remove(old);
            m_shown.insert(identifier, id);
            m_issued.insert(id, identifier);
            done(true);
        });
    return answer->future();
}

// Both callers make sure the id is not in m_issued, so the closing signal that follows finds
// nothing to do.
void DBusNotificationCenter::close(uint id)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(serviceName(), servicePath(), kInterface, QStringLiteral("CloseNotification"));
    call << id;
    // Fire and forget: a notification the service no longer knows is already gone.
    m_bus.asyncCall(call, kCallTimeout);
}

void DBusNotificationCenter::withdraw(const QString& identifier)
{
    // These calls have no id to close yet; the reply handler in send() finds the mark and closes
    // them. A notification already shown under the same identifier is closed below as well.
    for (quint64 ticket : m_inFlight.value(identifier))
        m_closeOnReply.insert(ticket);
    // take() gives 0 when nothing is shown, which the service never uses as an id.
    const uint id = m_shown.take(identifier);
    if (id == 0)
        return;
    m_issued.remove(id);
    close(id);
}

bool DBusNotificationCenter::fromOwner(const QDBusMessage& message) const
{
    // The test for empty matters: without it, a message with no sender would match an unknown
    // owner.
    return !m_owner.isEmpty() && message.service() == m_owner;
}

void DBusNotificationCenter::actionInvoked(uint id, const QString& action, const QDBusMessage& message)
{
    // Signals about other programs' notifications arrive here too. They are dropped before the
    // sender is checked, so that the warning is kept for ids this object knows.
    if (!m_issued.contains(id) || action != kDefaultAction)
        return;
    if (!fromOwner(message)) {
        qCWarning(lcNotifications) << "Ignored an opened notification announced by a sender that does not own"
                                   << serviceName();
        return;
    }
    // The id stays known after this; it goes when the service reports the notification closed, or
    // on withdrawal.
    Q_EMIT activated(m_issued.value(id));
}

void DBusNotificationCenter::notificationClosed(uint id, uint reason, const QDBusMessage& message)
{
    Q_UNUSED(reason)
    if (!m_issued.contains(id) || !fromOwner(message))
        return;
    // Both maps lose the entry together, so the next post with this identifier passes 0 and opens
    // a new notification.
    m_shown.remove(m_issued.take(id));
}

} // namespace velmo
