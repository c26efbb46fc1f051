// Reminder and update notifications through the real D-Bus notification centre, against a fake notification
// service registered on a private bus of the test's own.
#include "app/services/ReminderCenter.h"
#include "model/TextScan.h"
#include "platform/FutureReply.h"
#include "platform/freedesktop/DBusNotificationCenter.h"
#include "support/FakeNotificationCenter.h"
#include "support/FakeScheduler.h"
#include "support/FakeSessionMonitor.h"
#include "support/RequiredTool.h"
#include "support/TempDir.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// org.freedesktop.Notifications as a desktop's service offers it, recording what it was asked.
class FakeNotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notified {
        QString app;
        uint replaces = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        uint id = 0;
    };
    bool refuse = false;
    bool markup = false;
    QList<Notified> notified;
    QList<uint> closed;

public Q_SLOTS:
    QStringList GetCapabilities()
    {
        if (refuse) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("notifications are off"));
            return {};
        }
        QStringList caps { QStringLiteral("actions"), QStringLiteral("body") };
        if (markup)
            caps.append(QStringLiteral("body-markup"));
        return caps;
    }
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
        const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(icon)
        Q_UNUSED(timeout)
        const uint id = replaces != 0 ? replaces : m_next++;
        notified.append({ app, replaces, summary, body, actions, hints, id });
        return id;
    }
    void CloseNotification(uint id) { closed.append(id); }

private:
    uint m_next = 7;
};

constexpr auto kNotifications = "org.freedesktop.Notifications";
constexpr auto kPath = "/org/freedesktop/Notifications";

class ReminderNotificationsTest : public ::testing::Test {
protected:
    // Each test has a bus of its own, so that tests running side by side never meet one another's service. The
    // bus knows no service files: a notification daemon installed on the machine is never started on it, so only
    // the fake answers, and without the fake nobody does.
    void SetUp() override
    {
        QFile config(configDir.filePath(QStringLiteral("bus.conf")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=)"
            + QFile::encodeName(configDir.path()) + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
        config.close();
        daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1") });
        VELMO_REQUIRE_TOOL(daemon.waitForStarted(10000) && daemon.waitForReadyRead(10000), "dbus-daemon");
        const QString address = QString::fromUtf8(daemon.readLine().trimmed());
        serviceBus = QDBusConnection::connectToBus(address, QStringLiteral("fake-service"));
        programBus = QDBusConnection::connectToBus(address, QStringLiteral("program"));
        foreignBus = QDBusConnection::connectToBus(address, QStringLiteral("foreign"));
        ASSERT_TRUE(serviceBus.isConnected() && programBus.isConnected() && foreignBus.isConnected());
        ASSERT_TRUE(serviceBus.registerObject(QString::fromLatin1(kPath), &service, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serviceBus.registerService(QString::fromLatin1(kNotifications)));
        notifications = std::make_unique<DBusNotificationCenter>(programBus);
        reminders = std::make_unique<ReminderCenter>(*notifications, scheduler, session, [this] { return wall; });
    }
    void TearDown() override
    {
        reminders.reset();
        notifications.reset();
        for (const char* name : { "fake-service", "program", "foreign" })
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
        daemon.kill();
        daemon.waitForFinished(5000);
    }

    bool schedule(const QString& id, const QString& title, const QString& source, int inSeconds)
    {
        std::optional<bool> answer;
        whenReady(reminders->schedule(id, title, source, wall.addSecs(inSeconds)), reminders.get(),
            [&](bool ok) { answer = ok; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
        return answer.value_or(false);
    }
    // Moves both clocks on, as time passes while the machine is awake.
    void pass(int seconds)
    {
        wall = wall.addSecs(seconds);
        scheduler.advance(std::chrono::seconds(seconds));
    }
    // Returns once everything the program and `sender` sent before has been handled here: the sender's round
    // trip to the bus puts its earlier messages ahead in the program's queue, and the program's own round trip to
    // the service comes back after them and after its own earlier calls.
    void drain(QDBusConnection& sender)
    {
        sender.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                        QStringLiteral("GetId")),
            QDBus::Block, 5000);
        QDBusPendingCall marker
            = programBus.asyncCall(QDBusMessage::createMethodCall(QString::fromLatin1(kNotifications),
                QString::fromLatin1(kPath), QString::fromLatin1(kNotifications), QStringLiteral("GetCapabilities")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return marker.isFinished(); }, 5000));
        QCoreApplication::processEvents();
    }
    void drain() { drain(programBus); }
    bool notifiedCount(qsizetype n)
    {
        return QTest::qWaitFor([&] { return service.notified.size() >= n; }, 5000) && service.notified.size() == n;
    }
    // A sender on its own connection emits ActionInvoked.
    static void invoke(QDBusConnection& from, uint id, const QString& action = QStringLiteral("default"))
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            QString::fromLatin1(kPath), QString::fromLatin1(kNotifications), QStringLiteral("ActionInvoked"));
        signal << id << action;
        from.send(signal);
    }

    const QString itemID = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    QDateTime wall = QDateTime(QDate(2026, 6, 10), QTime(9, 0), Qt::UTC);
    FakeScheduler scheduler;
    FakeSessionMonitor session;
    FakeNotificationService service;
    TempDir configDir;
    QProcess daemon;
    QDBusConnection serviceBus { QString() };
    QDBusConnection programBus { QString() };
    QDBusConnection foreignBus { QString() };
    std::unique_ptr<DBusNotificationCenter> notifications;
    std::unique_ptr<ReminderCenter> reminders;
};

TEST_F(ReminderNotificationsTest, AReminderShowsItsTitleSubtitleBodyAndDefaultActionWhenDue)
{
    // 200 characters, one of them an emoji of two code units: the body keeps the first 180 characters.
    const QString text = QStringLiteral("\U0001F600") + QString(199, QLatin1Char('x'));
    ASSERT_TRUE(schedule(itemID, text, QStringLiteral("Editor"), 60));
    pass(59);
    drain();
    EXPECT_TRUE(service.notified.isEmpty());
    pass(1);
    ASSERT_TRUE(notifiedCount(1));
    const auto& shown = service.notified[0];
    EXPECT_EQ(shown.app, QStringLiteral("Velmo"));
    EXPECT_EQ(shown.summary, QStringLiteral("Reminder"));
    const QString body = QStringLiteral("\U0001F600") + QString(179, QLatin1Char('x'));
    EXPECT_EQ(shown.body, QStringLiteral("Copied from Editor\n") + body);
    EXPECT_EQ(TextScan::graphemeCount(body), 180);
    EXPECT_EQ(shown.actions, (QStringList { QStringLiteral("default"), QStringLiteral("Open") }));

    ASSERT_TRUE(schedule(itemID, QStringLiteral("again"), QString(), 0));
    ASSERT_TRUE(notifiedCount(2));
    EXPECT_EQ(service.notified[1].body, QStringLiteral("From your clipboard\nagain"));
    EXPECT_EQ(service.notified[1].replaces, shown.id) << "one notification per item";
}

TEST_F(ReminderNotificationsTest, SchedulingTwiceReplacesAndCancellingCloses)
{
    ASSERT_TRUE(schedule(itemID, QStringLiteral("first"), QStringLiteral("Editor"), 60));
    ASSERT_TRUE(schedule(itemID, QStringLiteral("second"), QStringLiteral("Editor"), 120));
    pass(60);
    drain();
    EXPECT_TRUE(service.notified.isEmpty()) << "the first time was replaced";
    pass(60);
    ASSERT_TRUE(notifiedCount(1));
    EXPECT_TRUE(service.notified[0].body.endsWith(QStringLiteral("second")));

    reminders->cancel(itemID);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.closed.isEmpty(); }, 5000));
    EXPECT_EQ(service.closed, QList<uint> { service.notified[0].id });

    ASSERT_TRUE(schedule(itemID, QStringLiteral("third"), QStringLiteral("Editor"), 60));
    reminders->cancel(itemID);
    pass(120);
    drain();
    EXPECT_EQ(service.notified.size(), 1) << "a cancelled reminder never shows";
}

TEST_F(ReminderNotificationsTest, OnlyTheServiceOwnerOpensOurOwnNotificationsOfWellFormedItems)
{
    QSignalSpy opened(reminders.get(), &ReminderCenter::openRequested);
    ASSERT_TRUE(schedule(itemID, QStringLiteral("open me"), QStringLiteral("Editor"), 0));
    ASSERT_TRUE(schedule(QStringLiteral("not-a-uuid"), QStringLiteral("odd"), QStringLiteral("Editor"), 0));
    ASSERT_TRUE(notifiedCount(2));
    const uint ours = service.notified[0].id;
    const uint odd = service.notified[1].id;

    invoke(foreignBus, ours);
    invoke(serviceBus, ours + 100); // an id this program never got
    invoke(serviceBus, odd);
    invoke(serviceBus, ours, QStringLiteral("other-action"));
    invoke(serviceBus, ours);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    drain(foreignBus);
    drain(serviceBus);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toString(), itemID);
}

// The service changes hands: the new owner's answers count, the former owner's no longer do.
TEST_F(ReminderNotificationsTest, TheServiceOwnerIsFollowedWhenItChangesHands)
{
    QSignalSpy opened(reminders.get(), &ReminderCenter::openRequested);
    ASSERT_TRUE(schedule(itemID, QStringLiteral("open me"), QStringLiteral("Editor"), 0));
    ASSERT_TRUE(notifiedCount(1));
    const uint ours = service.notified[0].id;

    ASSERT_TRUE(serviceBus.unregisterService(QString::fromLatin1(kNotifications)));
    ASSERT_TRUE(foreignBus.registerService(QString::fromLatin1(kNotifications)));
    // The change reaches the program before the next signal of either sender: both go through the same bus.
    invoke(serviceBus, ours);
    drain(serviceBus);
    EXPECT_TRUE(opened.isEmpty()) << "the former owner still counted";
    invoke(foreignBus, ours);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    EXPECT_EQ(opened.size(), 1);

    ASSERT_TRUE(foreignBus.unregisterService(QString::fromLatin1(kNotifications)));
    invoke(foreignBus, ours);
    invoke(serviceBus, ours);
    drain(foreignBus);
    drain(serviceBus);
    EXPECT_EQ(opened.size(), 1) << "nobody owns the service: nobody opens";
}

// A centre made before any service runs learns the owner when one takes the name (as a desktop's daemon started
// on demand does), and one destroyed while the bus still has signals for it is not reached by them.
TEST_F(ReminderNotificationsTest, AServiceThatComesLaterIsFollowedAndADestroyedCentreHearsNothing)
{
    reminders.reset();
    notifications.reset();
    ASSERT_TRUE(serviceBus.unregisterService(QString::fromLatin1(kNotifications)));
    notifications = std::make_unique<DBusNotificationCenter>(programBus);
    reminders = std::make_unique<ReminderCenter>(*notifications, scheduler, session, [this] { return wall; });
    drain(); // the centre has heard that nobody owns the service
    ASSERT_TRUE(serviceBus.registerService(QString::fromLatin1(kNotifications)));
    QSignalSpy opened(reminders.get(), &ReminderCenter::openRequested);
    ASSERT_TRUE(schedule(itemID, QStringLiteral("open me"), QStringLiteral("Editor"), 0));
    ASSERT_TRUE(notifiedCount(1));
    invoke(foreignBus, service.notified[0].id);
    invoke(serviceBus, service.notified[0].id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    drain(foreignBus);
    drain(serviceBus);
    EXPECT_EQ(opened.size(), 1);

    // Signals and owner changes on their way while the centre goes: none of them may reach what is left of it.
    for (int round = 0; round < 20; ++round) {
        invoke(serviceBus, service.notified[0].id);
        ASSERT_TRUE(serviceBus.unregisterService(QString::fromLatin1(kNotifications)));
        ASSERT_TRUE(serviceBus.registerService(QString::fromLatin1(kNotifications)));
        reminders.reset();
        notifications = std::make_unique<DBusNotificationCenter>(programBus);
        reminders = std::make_unique<ReminderCenter>(*notifications, scheduler, session, [this] { return wall; });
    }
    drain(serviceBus); // everything still on its way arrives
}

TEST_F(ReminderNotificationsTest, TheUpdateNoticeAsksForAnUpdateCheck)
{
    QSignalSpy checks(reminders.get(), &ReminderCenter::updateCheckRequested);
    QSignalSpy opened(reminders.get(), &ReminderCenter::openRequested);
    std::optional<bool> answer;
    whenReady(reminders->announceUpdate(QStringLiteral("2.1")), reminders.get(), [&](bool ok) { answer = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    EXPECT_TRUE(*answer);
    ASSERT_TRUE(notifiedCount(1));
    EXPECT_EQ(service.notified[0].summary, QStringLiteral("Velmo 2.1 is available"));
    invoke(serviceBus, service.notified[0].id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !checks.isEmpty(); }, 5000));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ReminderNotificationsTest, RefusedNotificationsAndMarkupSafeBodies)
{
    service.refuse = true;
    EXPECT_FALSE(schedule(itemID, QStringLiteral("x"), QStringLiteral("Editor"), 60));
    EXPECT_FALSE(reminders->isPending(itemID));

    service.refuse = false;
    service.markup = true;
    ASSERT_TRUE(schedule(itemID, QStringLiteral("<a href=\"http://x\">click</a> & more"), QStringLiteral("<b>"), 0));
    ASSERT_TRUE(notifiedCount(1));
    EXPECT_EQ(service.notified[0].body,
        QStringLiteral("Copied from &lt;b&gt;\n&lt;a href=&quot;http://x&quot;&gt;click&lt;/a&gt; &amp; more"));
}

TEST_F(ReminderNotificationsTest, WithoutAServiceTheProgramGoesOnAndSaysSoOnce)
{
    serviceBus.unregisterService(QString::fromLatin1(kNotifications));
    static int told = 0;
    told = 0;
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
              if (QByteArray(context.category) == "app.velmo.platform.notifications"
                  && text.contains(QStringLiteral("No notification service")))
                  ++told;
          });
    EXPECT_FALSE(schedule(itemID, QStringLiteral("x"), QStringLiteral("Editor"), 60));
    const QFuture<bool> posted
        = notifications->post(ReminderCenter::reminderRequest(itemID, QStringLiteral("y"), QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return posted.isFinished(); }, 5000));
    EXPECT_FALSE(posted.result());
    reminders->fire(itemID, QStringLiteral("z"), QString());
    // A last post's answer comes after the fired one's: by then anything it had to say is said.
    const QFuture<bool> marker
        = notifications->post(ReminderCenter::reminderRequest(itemID, QStringLiteral("w"), QString()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return marker.isFinished(); }, 5000));
    qInstallMessageHandler(previous);
    EXPECT_EQ(told, 1);
}

// What the reminder centre relies on, held against the fake centre and the D-Bus one alike: answers come later,
// never within the call; a withdrawal of nothing is harmless; an opened notification names its identifier.
void checkContract(NotificationCenter& center, const std::function<void(const QString&)>& open)
{
    QSignalSpy opened(&center, &NotificationCenter::activated);
    const QFuture<bool> authorized = center.authorize();
    const NotificationRequest request { QStringLiteral("reminder.3F2504E0-4F89-11D3-9A0C-0305E82C3301"),
        QStringLiteral("Reminder"), QStringLiteral("From your clipboard"), QStringLiteral("text"),
        QStringLiteral("Open") };
    const QFuture<bool> posted = center.post(request);
    EXPECT_FALSE(authorized.isFinished());
    EXPECT_FALSE(posted.isFinished());
    ASSERT_TRUE(QTest::qWaitFor([&] { return authorized.isFinished() && posted.isFinished(); }, 5000));
    EXPECT_TRUE(authorized.result());
    EXPECT_TRUE(posted.result());
    center.withdraw(QStringLiteral("reminder.unknown"));
    open(request.identifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    EXPECT_EQ(opened[0][0].toString(), request.identifier);
}

TEST_F(ReminderNotificationsTest, TheFakeAndTheDBusCentreKeepOneContract)
{
    FakeNotificationCenter fake;
    checkContract(fake, [&](const QString& identifier) { fake.open(identifier); });
    checkContract(*notifications, [&](const QString&) { invoke(serviceBus, service.notified.last().id); });
}

// A new time replaces a reminder only once the new one is set: refused, the earlier one stays and shows on time;
// one that falls due while the service is asked waits for the answer, and shows only when the new one is refused.
TEST(ReminderCenterTest, ARefusedNewTimeKeepsTheEarlierReminder)
{
    FakeScheduler scheduler;
    FakeSessionMonitor session;
    FakeNotificationCenter notifications;
    QDateTime wall(QDate(2026, 6, 10), QTime(9, 0), Qt::UTC);
    ReminderCenter reminders(notifications, scheduler, session, [&] { return wall; });
    const QString id = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    const auto schedule = [&](const QDateTime& at) {
        std::optional<bool> answer;
        whenReady(
            reminders.schedule(id, QStringLiteral("t"), QString(), at), &reminders, [&](bool ok) { answer = ok; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
        return answer.value_or(false);
    };
    const auto pass = [&](int seconds) {
        wall = wall.addSecs(seconds);
        scheduler.advance(std::chrono::seconds(seconds));
    };
    const QDateTime first = wall.addSecs(3600);
    ASSERT_TRUE(schedule(first));

    notifications.allowed = false;
    EXPECT_FALSE(schedule(wall.addSecs(7200)));
    EXPECT_TRUE(reminders.isPending(id));
    EXPECT_EQ(reminders.dueOf(id), first);
    notifications.allowed = true;
    pass(3600);
    ASSERT_EQ(notifications.posted.size(), 1);
    EXPECT_EQ(notifications.posted[0].identifier, QStringLiteral("reminder.") + id);
    EXPECT_FALSE(reminders.isPending(id));

    // Falling due while the service is asked: accepted, only the new time stands.
    ASSERT_TRUE(schedule(wall.addSecs(60)));
    std::optional<bool> answer;
    const QDateTime second = wall.addSecs(3600);
    whenReady(
        reminders.schedule(id, QStringLiteral("t"), QString(), second), &reminders, [&](bool ok) { answer = ok; });
    pass(60);
    EXPECT_EQ(notifications.posted.size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(notifications.posted.size(), 1);
    EXPECT_EQ(reminders.dueOf(id), second);

    // Refused: the held one falls due as soon as the answer comes.
    QSignalSpy fired(&reminders, &ReminderCenter::fired);
    notifications.allowed = false;
    answer.reset();
    whenReady(reminders.schedule(id, QStringLiteral("t"), QString(), wall.addSecs(7200)), &reminders,
        [&](bool ok) { answer = ok; });
    pass(3600);
    EXPECT_EQ(fired.size(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    EXPECT_FALSE(*answer);
    ASSERT_EQ(fired.size(), 1);
    EXPECT_EQ(fired[0][0].toString(), id);
    EXPECT_FALSE(reminders.isPending(id));
}

// Sleep stops the timer clock but not the wall clock: on waking, a reminder that fell due meanwhile shows.
TEST(ReminderCenterTest, WakingShowsWhatFellDueDuringSleepAndLongWaitsFollowTheWallClock)
{
    FakeScheduler scheduler;
    FakeSessionMonitor session;
    FakeNotificationCenter notifications;
    QDateTime wall(QDate(2026, 6, 10), QTime(9, 0), Qt::UTC);
    ReminderCenter reminders(notifications, scheduler, session, [&] { return wall; });
    std::optional<bool> answer;
    const QString id = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    whenReady(reminders.schedule(id, QStringLiteral("t"), QString(), wall.addSecs(7200)), &reminders,
        [&](bool ok) { answer = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    const QDateTime laterDue = wall.addDays(40);
    std::optional<bool> laterAnswer;
    whenReady(reminders.schedule(QStringLiteral("later"), QStringLiteral("u"), QString(), laterDue), &reminders,
        [&](bool ok) { laterAnswer = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return laterAnswer.has_value(); }, 5000));

    wall = wall.addSecs(7200); // asleep: the timers did not move
    EXPECT_TRUE(notifications.posted.isEmpty());
    session.send(SessionEvent::didWake);
    ASSERT_EQ(notifications.posted.size(), 1);
    EXPECT_EQ(notifications.posted[0].identifier, QStringLiteral("reminder.") + id);

    // Forty days away is more than any one timer waits; it still shows on the day.
    for (int hour = 0; hour < 40 * 24 && notifications.posted.size() < 2; ++hour) {
        wall = wall.addSecs(3600);
        scheduler.advance(ReminderCenter::longestWait);
    }
    ASSERT_EQ(notifications.posted.size(), 2);
    EXPECT_GE(wall, laterDue);
    EXPECT_LT(wall, laterDue.addSecs(3600));
}

} // namespace

#include "ReminderCenterTest.moc"
