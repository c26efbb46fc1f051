#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QList>
#include <QMap>
#include <QObject>
#include <QVariant>
#include <gtest/gtest.h>
#include <optional>

namespace velmo::test {

// The desktop portal's settings (org.freedesktop.portal.Settings) as a test plays them on its session bus: it
// answers ReadOne with the values the test set (0 for any other) and announces a change with SettingChanged.
// publish() takes the portal's name on a bus; the name and the object are given back when it is destroyed.
class FakeSettingsPortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    static constexpr const char* path = "/org/freedesktop/portal/desktop";
    static constexpr const char* service = "org.freedesktop.portal.Desktop";

    QMap<QString, QVariant> values;
    int asked = 0;
    // A portal being started by the bus: questions are held until release().
    bool holding = false;
    QList<QDBusMessage> held;
    QString heldOn;

    ~FakeSettingsPortal() override
    {
        if (!m_bus)
            return;
        m_bus->unregisterService(QString::fromLatin1(service));
        m_bus->unregisterObject(QString::fromLatin1(path));
    }

    // Serves on `bus` under the portal's name.
    bool publish(QDBusConnection bus = QDBusConnection::sessionBus())
    {
        if (!bus.registerObject(QString::fromLatin1(path), this, QDBusConnection::ExportAllSlots)
            || !bus.registerService(QString::fromLatin1(service)))
            return false;
        m_bus = bus;
        return true;
    }

    void set(const QString& group, const QString& key, const QVariant& value)
    {
        values.insert(group + QLatin1Char('/') + key, value);
    }
    // Sets a value and announces the change.
    void change(const QString& group, const QString& key, const QVariant& value)
    {
        set(group, key, value);
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(path),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        const bool sent = m_bus.value_or(QDBusConnection::sessionBus()).send(signal);
        EXPECT_TRUE(sent) << "SettingChanged could not be sent";
    }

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

private:
    std::optional<QDBusConnection> m_bus;
};

} // namespace velmo::test
