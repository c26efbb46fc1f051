#include "platform/freedesktop/PortalDesktopAppearance.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>

namespace velmo {

namespace {
    const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
    const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
    const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
    const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
    const QString kInterfaceSettings = QStringLiteral("org.gnome.desktop.interface");
    // The portal may have to be started by the bus first; nothing waits for it, so it may take its time.
    constexpr int kTimeoutMs = 5000;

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
    // The answers come later, while the program goes on starting: until then every value is the desktop
    // default, and each answer is announced like a change.
    ask(kAppearance, QStringLiteral("color-scheme"), false);
    ask(kAppearance, QStringLiteral("contrast"), false);
    ask(kInterfaceSettings, QStringLiteral("enable-animations"), false);
    QDBusConnection::sessionBus().connect(kPortalService, kPath, kPortalSettings, QStringLiteral("SettingChanged"),
        this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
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

void PortalDesktopAppearance::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    m_announced.insert(group + QLatin1Char('/') + key);
    take(group, key, unwrap(value.variant()));
}

void PortalDesktopAppearance::take(const QString& group, const QString& key, const QVariant& value)
{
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
