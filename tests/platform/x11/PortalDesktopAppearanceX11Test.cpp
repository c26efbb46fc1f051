// The desktop appearance read from a portal on the test's private session bus: a fake settings portal in
// this process answers ReadOne and announces SettingChanged.
#include "platform/freedesktop/PortalDesktopAppearance.h"
#include "platform/x11/X11Compositor.h"
#include "support/FakeSettingsPortal.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>

#include <xcb/xcb.h>

using namespace velmo;
using velmo::test::FakeSettingsPortal;

namespace {

const QString kAppearance = QStringLiteral("org.freedesktop.appearance");

} // namespace

TEST(PortalDesktopAppearance, ReadsAndFollowsThePortal)
{
    auto bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    FakeSettingsPortal portal;
    portal.set(kAppearance, QStringLiteral("color-scheme"), QVariant(1u));
    portal.set(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), QVariant(false));
    ASSERT_TRUE(portal.publish(bus));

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
}

// A desktop that sends contrast and motion changes a thousand times in a second: each value is current as soon as
// it is read, but the windows are told at most about once a frame (not once a message), and the last change
// is told.
TEST(PortalDesktopAppearance, AStormOfChangesIsAnnouncedOnceAFrameEndingOnTheLast)
{
    auto bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    FakeSettingsPortal portal;
    ASSERT_TRUE(portal.publish(bus));
    X11Compositor compositor;
    PortalDesktopAppearance desktop(compositor);
    QTRY_COMPARE(portal.asked, 3);
    QTest::qWait(100); // the answers are in

    QSignalSpy changed(&desktop, &DesktopAppearance::changed);
    // What the windows saw at the last announcement: the storm's last values, and the change of scheme that
    // marks its end (the portal's messages arrive in the order they were sent).
    bool toldLast = false;
    QObject::connect(&desktop, &DesktopAppearance::changed, &desktop, [&] {
        toldLast = desktop.increaseContrast() && desktop.reduceMotion()
            && desktop.colorScheme() == DesktopAppearance::ColorScheme::Dark;
    });
    const QString interface = QStringLiteral("org.gnome.desktop.interface");
    constexpr int kChanges = 1000;
    for (int i = 1; i <= kChanges; ++i) {
        if (i % 2)
            portal.change(kAppearance, QStringLiteral("contrast"), QVariant(uint(i % 4 == 1)));
        else
            portal.change(interface, QStringLiteral("enable-animations"), QVariant(i % 4 == 0));
    }
    // The last two: contrast on, animations off.
    portal.change(kAppearance, QStringLiteral("contrast"), QVariant(1u));
    portal.change(interface, QStringLiteral("enable-animations"), QVariant(false));
    portal.change(kAppearance, QStringLiteral("color-scheme"), QVariant(1u));
    QTRY_VERIFY(toldLast);
    EXPECT_LT(changed.count(), kChanges / 10) << "told once a message";
    EXPECT_TRUE(desktop.increaseContrast());
    EXPECT_TRUE(desktop.reduceMotion());

    // A single change later on is told at once, without waiting for the next frame.
    QTest::qWait(50);
    changed.clear();
    portal.change(kAppearance, QStringLiteral("contrast"), QVariant(0u));
    QTRY_VERIFY(!desktop.increaseContrast());
    EXPECT_EQ(changed.count(), 1);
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
    {
        FakeSettingsPortal portal;
        portal.holding = true;
        portal.set(kAppearance, QStringLiteral("color-scheme"), QVariant(1u));
        ASSERT_TRUE(portal.publish(bus));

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
    }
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
