#include "platform/freedesktop/PortalDesktopAppearance.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWindow>
#include <algorithm>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcAppearance, "app.velmo.platform.appearance", QtWarningMsg)

    const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
    const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
    const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
    const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
    const QString kInterfaceSettings = QStringLiteral("org.gnome.desktop.interface");
    // The portal may have to be started by the bus first; nothing waits for it, so it may take its time.
    constexpr int kTimeoutMs = 5000;
    // One frame of the screen: changes are announced no more often.
    constexpr int kFrameMs = 16;

    // The portal wraps values once (ReadOne) or twice (the older Read); unwrap every layer.
    QVariant unwrap(QVariant value)
    {
        while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        return value;
    }
} // namespace

PortalDesktopAppearance::PortalDesktopAppearance(const Compositor& compositor, QObject* parent)
    : DesktopAppearance(parent)
    , m_compositor(compositor)
{
    m_frame.setSingleShot(true);
    m_frame.setInterval(kFrameMs);
    connect(&m_frame, &QTimer::timeout, this, [this] {
        if (m_unannounced)
            announce();
    });
    // The answers come later, while the program goes on starting: until then every value is the desktop
    // default, and each answer is announced like a change.
    ask(kAppearance, QStringLiteral("color-scheme"), false);
    ask(kAppearance, QStringLiteral("contrast"), false);
    ask(kInterfaceSettings, QStringLiteral("enable-animations"), false);
    // The slot takes the message whole: a slot with a QDBusVariant among its arguments is refused unless that type
    // was registered first, which nothing in the program does before this runs.
    if (!QDBusConnection::sessionBus().connect(kPortalService, kPath, kPortalSettings, QStringLiteral("SettingChanged"),
            this, SLOT(onSettingChanged(QDBusMessage))))
        qCWarning(lcAppearance) << "the desktop's setting changes cannot be followed";
}

void PortalDesktopAppearance::ask(const QString& group, const QString& key, bool older)
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortalService, kPath, kPortalSettings, older ? QStringLiteral("Read") : QStringLiteral("ReadOne"));
    call << group << key;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, group, key, older](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            // A change announced meanwhile is newer than this answer.
            if (!m_announced.contains(group + QLatin1Char('/') + key))
                take(group, key, unwrap(reply.arguments().constFirst()));
            return;
        }
        if (!older && reply.type() == QDBusMessage::ErrorMessage
            && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
            ask(group, key, true);
    });
}

void PortalDesktopAppearance::onSettingChanged(const QDBusMessage& message)
{
    // (group, key, value) as strings and a variant; anything else is not the portal's signal.
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 3 || arguments.at(0).userType() != QMetaType::QString
        || arguments.at(1).userType() != QMetaType::QString || message.signature() != QLatin1String("ssv"))
        return;
    const QString group = arguments.at(0).toString();
    const QString key = arguments.at(1).toString();
    m_announced.insert(group + QLatin1Char('/') + key);
    take(group, key, unwrap(arguments.at(2)));
}

void PortalDesktopAppearance::take(const QString& group, const QString& key, const QVariant& value)
{
    qCDebug(lcAppearance).noquote() << "desktop setting" << group << key << value.toString();
    if (group == kAppearance && key == QLatin1String("color-scheme")) {
        // 0 no preference, 1 prefer dark, 2 prefer light.
        const uint v = value.toUInt();
        m_scheme = v == 1 ? ColorScheme::Dark : v == 2 ? ColorScheme::Light : ColorScheme::NoPreference;
    } else if (group == kAppearance && key == QLatin1String("contrast")) {
        m_contrast = value.toUInt() == 1;
    } else if (group == kInterfaceSettings && key == QLatin1String("enable-animations")) {
        m_reduceMotion = !value.toBool();
    } else {
        return;
    }
    announce();
}

void PortalDesktopAppearance::announce()
{
    if (m_frame.isActive()) {
        m_unannounced = true;
        return;
    }
    m_unannounced = false;
    m_frame.start();
    Q_EMIT changed();
}

bool PortalDesktopAppearance::reduceTransparency() const
{
    return !m_compositor.compositing() || !m_compositor.blurOffered();
}

bool PortalDesktopAppearance::compositing() const { return m_compositor.compositing(); }

bool PortalDesktopAppearance::requestBlurBehind(QWindow* window) const
{
    return m_compositor.requestBlurBehind(window);
}

} // namespace velmo
