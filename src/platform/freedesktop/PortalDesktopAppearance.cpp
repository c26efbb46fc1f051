#include "platform/x11/PortalDesktopAppearance.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

PortalDesktopAppearance::PortalDesktopAppearance(QObject* parent)
    : DesktopAppearance(parent)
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

bool PortalDesktopAppearance::reduceTransparency() const { return !compositing() || !blurOffered(); }

namespace {
    Display* portalAppearanceDisplay()
    {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return x11 ? x11->display() : nullptr;
    }
} // namespace

bool PortalDesktopAppearance::compositing() const
{
    // A compositing manager owns the selection _NET_WM_CM_S<screen>.
    Display* display = portalAppearanceDisplay();
    if (!display)
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom atom = XInternAtom(display, name.constData(), False);
    return XGetSelectionOwner(display, atom) != None;
}

bool PortalDesktopAppearance::blurOffered() const
{
    Display* display = portalAppearanceDisplay();
    if (!display)
        return false;
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    const Atom blur = XInternAtom(display, "_KDE_NET_WM_BLUR_BEHIND_REGION", True);
    if (supported == None || blur == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(
        display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after, &data);
    bool found = false;
    if (status == Success && data && type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        found = std::find(atoms, atoms + count, blur) != atoms + count;
    }
    if (data)
        XFree(data);
    return found;
}

bool PortalDesktopAppearance::requestBlurBehind(QWindow* window) const
{
    Display* display = portalAppearanceDisplay();
    if (!window || !display || !compositing() || !blurOffered())
        return false;
    // An empty region asks for the whole window.
    const Atom blur = XInternAtom(display, "_KDE_NET_WM_BLUR_BEHIND_REGION", False);
    XChangeProperty(display, Window(window->winId()), blur, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
    XFlush(display);
    return true;
}

} // namespace velmo
