#pragma once

// What assistive technology sees of a running program, read as a screen reader would: over the desktop's
// accessibility bus (AT-SPI), from the registry down through the program's windows. A program shows itself there
// when it runs on the same session bus with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>
#include <optional>

namespace velmo::test {

class AtSpiReader {
public:
    // One object of the tree: the bus name of its program and its path there.
    struct Node {
        QString service;
        QString path;
    };
    // The roles and states of AT-SPI's tables that the tests read.
    static constexpr uint roleCheckBox = 7;
    static constexpr uint roleFrame = 23;
    static constexpr uint roleMenuItem = 35;
    static constexpr uint rolePageTab = 37;
    static constexpr uint rolePopupMenu = 41;
    static constexpr uint rolePushButton = 43;
    static constexpr uint roleRadioButton = 44;
    static constexpr uint roleToggleButton = 62;
    static constexpr uint stateChecked = 4;
    static constexpr uint stateFocusable = 11;
    static constexpr uint stateFocused = 12;
    static constexpr uint stateSelected = 23;
    static constexpr uint stateShowing = 25;

    AtSpiReader()
        : m_bus(QDBusConnection::connectToBus(address(), QStringLiteral("velmo-test-atspi")))
    {
    }
    ~AtSpiReader() { QDBusConnection::disconnectFromBus(QStringLiteral("velmo-test-atspi")); }

    bool isConnected() const { return m_bus.isConnected(); }
    // The accessibility bus, for listening to its events.
    QDBusConnection bus() const { return m_bus; }

    // Tells the registry that this reader listens to an event ("object:state-changed:focused", "focus:"):
    // programs send only the events someone listens to.
    bool registerEvent(const QString& event) const
    {
        const Node registry { QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry") };
        QDBusMessage reply
            = call(registry, QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"), event);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        // Registries that also take the properties wanted with the event and the program's name.
        reply = call(registry, QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"), event,
            QStringList(), QString());
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    // The accessibility bus brought up as a desktop session does, by its launcher (at-spi2-core), which `start`
    // runs as a helper of the test: the tests' session bus starts no service on demand. True once the launcher
    // answers on the session bus; false where at-spi2-core is not installed.
    static bool launchBus(const std::function<QProcess*(const QString&, const QStringList&)>& start)
    {
        const QString launcher
            = QStandardPaths::findExecutable(QStringLiteral("at-spi-bus-launcher"), { QStringLiteral("/usr/libexec") });
        if (launcher.isEmpty() || !start(launcher, { QStringLiteral("--launch-immediately") }))
            return false;
        return QTest::qWaitFor(
            [] {
                QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
                return bus && bus->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value();
            },
            15000);
    }

    // The programs that have joined the tree.
    QList<Node> applications() const
    {
        return children(
            { QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root") });
    }

    // The process behind an object's bus name.
    qint64 processOf(const Node& node) const
    {
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("GetConnectionUnixProcessID"));
        ask << node.service;
        const QDBusMessage reply = m_bus.call(ask, QDBus::Block, 5000);
        return reply.arguments().isEmpty() ? -1 : qint64(reply.arguments().constFirst().toUInt());
    }

    QList<Node> children(const Node& node) const
    {
        QDBusMessage reply = call(node, accessible(), QStringLiteral("GetChildren"));
        QList<Node> out;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return out;
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath path;
            list.beginStructure();
            list >> service >> path;
            list.endStructure();
            out.append({ service, path.path() });
        }
        list.endArray();
        return out;
    }

    QString name(const Node& node) const
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            node.service, node.path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << accessible() << QStringLiteral("Name");
        const QDBusMessage reply = m_bus.call(get, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
    }

    uint role(const Node& node) const
    {
        const QDBusMessage reply = call(node, accessible(), QStringLiteral("GetRole"));
        return reply.arguments().isEmpty() ? 0 : reply.arguments().constFirst().toUInt();
    }

    bool hasState(const Node& node, uint state) const
    {
        const QDBusMessage reply = call(node, accessible(), QStringLiteral("GetState"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        QList<uint> words;
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        list >> words;
        return words.size() > int(state / 32) && (words.at(int(state / 32)) >> (state % 32)) & 1u;
    }

    // The application object of the program with process id `pid`, waited for until it has joined the tree.
    std::optional<Node> applicationOf(qint64 pid, int ms = 15000) const
    {
        std::optional<Node> found;
        (void)QTest::qWaitFor(
            [&] {
                for (const Node& app : applications())
                    if (processOf(app) == pid)
                        found = app;
                return found.has_value();
            },
            ms);
        return found;
    }

    // Where the object is on the screen, in the screen's pixels; empty when it has no place.
    QRect extents(const Node& node) const
    {
        const QDBusMessage reply
            = call(node, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), uint(0));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        const QDBusArgument box = reply.arguments().constFirst().value<QDBusArgument>();
        box.beginStructure();
        box >> x >> y >> width >> height;
        box.endStructure();
        return QRect(x, y, width, height);
    }

    // The object's whole text (a field's contents).
    QString text(const Node& node) const
    {
        const QDBusMessage reply = call(node, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), 0, -1);
        return reply.arguments().isEmpty() ? QString() : reply.arguments().constFirst().toString();
    }

    // The key binding of the object's first action ("Ctrl+N"); empty without one.
    QString keyBinding(const Node& node) const
    {
        const QDBusMessage reply
            = call(node, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetKeyBinding"), 0);
        return reply.arguments().isEmpty() ? QString() : reply.arguments().constFirst().toString();
    }

    // Runs the object's first action (a button's press).
    bool press(const Node& node) const
    {
        const QDBusMessage reply = call(node, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), 0);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().constFirst().toBool();
    }

    // The first object below `root` (depth first, at most `depth` levels) that `match` accepts.
    std::optional<Node> find(const Node& root, const std::function<bool(const Node&)>& match, int depth = 14) const
    {
        if (match(root))
            return root;
        if (depth <= 0)
            return std::nullopt;
        for (const Node& child : children(root))
            if (std::optional<Node> found = find(child, match, depth - 1))
                return found;
        return std::nullopt;
    }

    // Every object below `root` that `match` accepts.
    QList<Node> findAll(const Node& root, const std::function<bool(const Node&)>& match, int depth = 14) const
    {
        QList<Node> out;
        if (match(root))
            out.append(root);
        if (depth > 0)
            for (const Node& child : children(root))
                out += findAll(child, match, depth - 1);
        return out;
    }

private:
    static QString accessible() { return QStringLiteral("org.a11y.atspi.Accessible"); }

    // The accessibility bus's address, from the launcher on the session bus (started on demand).
    static QString address()
    {
        // A plain call: an interface object would introspect the launcher and keep its meta-object cached.
        const QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
            QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusReply<QString> reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, 10000);
        return reply.isValid() ? reply.value() : QString();
    }

    template <typename... Args>
    QDBusMessage call(const Node& node, const QString& interface, const QString& method, Args... args) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
        ((message << args), ...);
        return m_bus.call(message, QDBus::Block, 5000);
    }

    QDBusConnection m_bus;
};

} // namespace velmo::test
