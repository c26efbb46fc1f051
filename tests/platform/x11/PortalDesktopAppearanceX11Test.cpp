// The desktop appearance read from a portal on the test's private session bus: a fake settings portal in
// this process answers ReadOne and announces SettingChanged.
#include "platform/freedesktop/PortalDesktopAppearance.h"
#include "platform/x11/X11Compositor.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>

#include <xcb/xcb.h>

using namespace velmo;

namespace {

class FakePortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    QMap<QString, QVariant> values;
    int asked = 0;
    // A portal being started by the bus: questions are held until release().
    bool holding = false;
    QList<QDBusMessage> held;
    QString heldOn;

public Q_SLOTS:
    QDBusVariant ReadOne(const QString& group, const QString& key)
    {
        ++asked;
        if (holding) {
            setDelayedReply(true);
            held << message();
            heldOn = connection().name();
            return {};
        }
        return QDBusVariant(values.value(group + QLatin1Char('/') + key, QVariant(0u)));
    }

public:
    void release()
    {
        holding = false;
        for (const QDBusMessage& question : std::as_const(held)) {
            const QString key = question.arguments().value(0).toString() + QLatin1Char('/')
                + question.arguments().value(1).toString();
            QDBusConnection(heldOn).send(
                question.createReply(QVariant::fromValue(QDBusVariant(values.value(key, QVariant(0u))))));
        }
        held.clear();
    }

public:
    void change(const QString& group, const QString& key, const QVariant& value)
    {
        values.insert(group + QLatin1Char('/') + key, value);
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        QDBusConnection::sessionBus().send(signal);
    }
};

const QString kAppearance = QStringLiteral("org.freedesktop.appearance");

} // namespace

TEST(PortalDesktopAppearance, ReadsAndFollowsThePortal)
{
    auto bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    FakePortal portal;
    portal.values.insert(kAppearance + QStringLiteral("/color-scheme"), QVariant(1u));
    portal.values.insert(QStringLiteral("org.gnome.desktop.interface/enable-animations"), QVariant(false));
    ASSERT_TRUE(bus.registerObject(
        QStringLiteral("/org/freedesktop/portal/desktop"), &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    X11Compositor compositor;

    PortalDesktopAppearance desktop(compositor);
    QTRY_COMPARE(desktop.colorScheme(), DesktopAppearance::ColorScheme::Dark);
    QTRY_VERIFY(desktop.reduceMotion());
    EXPECT_FALSE(desktop.increaseContrast());
    // Xvfb runs no compositing manager: translucency would show black.
    EXPECT_TRUE(desktop.reduceTransparency());

    QSignalSpy changed(&desktop, &DesktopAppearance::changed);
    portal.change(kAppearance, QStringLiteral("color-scheme"), QVariant(2u));
    ASSERT_TRUE(changed.wait(3000));
    EXPECT_EQ(desktop.colorScheme(), DesktopAppearance::ColorScheme::Light);
    portal.change(kAppearance, QStringLiteral("contrast"), QVariant(1u));
    ASSERT_TRUE(changed.wait(3000));
    EXPECT_TRUE(desktop.increaseContrast());
    // Unknown settings are ignored.
    const int before = int(changed.count());
    portal.change(QStringLiteral("org.example"), QStringLiteral("thing"), QVariant(QStringLiteral("x")));
    portal.change(kAppearance, QStringLiteral("color-scheme"), QVariant(0u));
    ASSERT_TRUE(changed.wait(3000));
    EXPECT_EQ(changed.count(), before + 1);
    EXPECT_EQ(desktop.colorScheme(), DesktopAppearance::ColorScheme::NoPreference);

    bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
}

// A portal that the bus must start first answers late: the program's start does not wait for it (the first
// question is only sent once the event loop runs), the defaults hold meanwhile, and the late answers arrive
// as changes.
TEST(PortalDesktopAppearance, ALatePortalNeverHoldsTheStartAndItsAnswersArriveAsChanges)
{
    // The portal on a connection of its own, as another process on the bus: its questions wait for the event
    // loop like a real portal's.
    auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("velmo-late-portal"));
    ASSERT_TRUE(bus.isConnected());
    FakePortal portal;
    portal.holding = true;
    portal.values.insert(kAppearance + QStringLiteral("/color-scheme"), QVariant(1u));
    ASSERT_TRUE(bus.registerObject(
        QStringLiteral("/org/freedesktop/portal/desktop"), &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    {
        X11Compositor compositor;
        PortalDesktopAppearance desktop(compositor);
        EXPECT_EQ(portal.asked, 0) << "the constructor waited for the portal";
        EXPECT_FALSE(desktop.colorScheme().has_value());
        QTRY_COMPARE(portal.held.size(), 3);
        EXPECT_FALSE(desktop.colorScheme().has_value());

        QSignalSpy changed(&desktop, &DesktopAppearance::changed);
        portal.release();
        QTRY_COMPARE(desktop.colorScheme(), DesktopAppearance::ColorScheme::Dark);
        EXPECT_GE(changed.count(), 1);
    }

    bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("velmo-late-portal"));
}

TEST(PortalDesktopAppearance, WithoutAPortalEverythingIsTheDefault)
{
    X11Compositor compositor;
    PortalDesktopAppearance desktop(compositor);
    EXPECT_FALSE(desktop.colorScheme().has_value());
    EXPECT_FALSE(desktop.reduceMotion());
    EXPECT_FALSE(desktop.increaseContrast());
}

// Translucency on X11: without a compositing manager, or with one that blurs nothing, the surfaces draw opaque;
// only where the window manager offers blur behind windows (KWin's property) do they stay tinted, and the blur
// is asked for on the window. The test plays the desktop: it owns the compositing selection and lists the
// property among the supported ones on the root window.
TEST(PortalDesktopAppearance, TranslucencyOnlyWhereTheCompositorBlurs)
{
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(conn), 0);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    const auto atom = [conn](const char* name) {
        xcb_intern_atom_reply_t* reply
            = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return a;
    };
    const xcb_atom_t supported = atom("_NET_SUPPORTED");
    const xcb_atom_t blur = atom("_KDE_NET_WM_BLUR_BEHIND_REGION");
    const auto property = [conn](xcb_window_t window, xcb_atom_t name) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        std::optional<QByteArray> value;
        if (reply && reply->type != XCB_ATOM_NONE)
            value = QByteArray(
                static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        free(reply);
        return value;
    };
    const std::optional<QByteArray> supportedBefore = property(screen->root, supported);

    X11Compositor compositor;

    PortalDesktopAppearance desktop(compositor);
    QWindow window;
    window.resize(100, 60);
    window.show();

    EXPECT_FALSE(desktop.compositing()) << "Xvfb alone";
    EXPECT_TRUE(desktop.reduceTransparency());
    EXPECT_FALSE(desktop.requestBlurBehind(&window));

    // A compositing manager that blurs nothing.
    const xcb_window_t owner = xcb_generate_id(conn);
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(conn, owner, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    xcb_flush(conn);
    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    EXPECT_TRUE(desktop.compositing());
    EXPECT_TRUE(desktop.reduceTransparency()) << "an unblurred tint is unreadable over a busy desktop";
    EXPECT_FALSE(desktop.requestBlurBehind(&window));

    // One that lists the blur-behind property.
    QByteArray list = supportedBefore.value_or(QByteArray());
    list.append(reinterpret_cast<const char*>(&blur), sizeof blur);
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, screen->root, supported, XCB_ATOM_ATOM, 32,
        uint32_t(list.size() / 4), list.constData());
    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    EXPECT_FALSE(desktop.reduceTransparency());
    EXPECT_TRUE(desktop.requestBlurBehind(&window));
    // The request went out on the application's own connection; the server takes its clients' requests in no fixed
    // order, so a round trip there comes before this connection reads the window.
    xcb_connection_t* own = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    free(xcb_get_input_focus_reply(own, xcb_get_input_focus(own), nullptr));
    EXPECT_TRUE(property(xcb_window_t(window.winId()), blur).has_value()) << "the blur is asked for on the window";

    if (supportedBefore)
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, screen->root, supported, XCB_ATOM_ATOM, 32,
            uint32_t(supportedBefore->size() / 4), supportedBefore->constData());
    else
        xcb_delete_property(conn, screen->root, supported);
    xcb_destroy_window(conn, owner);
    // The root window is the server's, not this connection's: the restored list must reach the server, which a
    // disconnect does not wait for, before the next test (of this program or on the suite's server) reads it.
    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    xcb_disconnect(conn);
}

#include "PortalDesktopAppearanceX11Test.moc"
