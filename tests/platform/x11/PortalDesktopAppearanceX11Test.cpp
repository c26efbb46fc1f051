// The desktop appearance read from a portal on the test's private session bus: a fake settings portal in
// this process answers ReadOne and announces SettingChanged.
#include "platform/x11/PortalDesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMap>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace velmo;

namespace {

class FakePortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    QMap<QString, QVariant> values;

public Q_SLOTS:
    QDBusVariant ReadOne(const QString& group, const QString& key)
    {
        return QDBusVariant(values.value(group + QLatin1Char('/') + key, QVariant(0u)));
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

    PortalDesktopAppearance desktop;
    EXPECT_EQ(desktop.colorScheme(), DesktopAppearance::ColorScheme::Dark);
    EXPECT_TRUE(desktop.reduceMotion());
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

TEST(PortalDesktopAppearance, WithoutAPortalEverythingIsTheDefault)
{
    PortalDesktopAppearance desktop;
    EXPECT_FALSE(desktop.colorScheme().has_value());
    EXPECT_FALSE(desktop.reduceMotion());
    EXPECT_FALSE(desktop.increaseContrast());
}

#include "PortalDesktopAppearanceX11Test.moc"
