// The fakes against the real implementations that need no X server: one table of behaviour runs against
// both, so the fakes the other tests rely on stay honest.
#include "platform/freedesktop/InotifyFolderWatcher.h"
#include "platform/freedesktop/JsonSettingsStore.h"
#include "platform/freedesktop/LogindSessionMonitor.h"
#include "support/FakeFolderWatcher.h"
#include "support/FakeSessionMonitor.h"
#include "support/FakeSettingsStore.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

enum class ContractKind { fake, real };
// Gives each run a readable suffix, such as ValuesKeepTheirTypes/Fake; googletest accepts only
// letters, digits and underscores here.
std::string contractKindName(const ::testing::TestParamInfo<ContractKind>& info)
{
    return info.param == ContractKind::fake ? "Fake" : "Real";
}

// Settings ----------------------------------------------------------------------------------------------------

class SettingsContract : public ::testing::TestWithParam<ContractKind> {
protected:
    // The real store gets a folder inside the test's own temporary directory, so no settings pass
    // from one test to the next.
    std::unique_ptr<SettingsStore> make()
    {
        if (GetParam() == ContractKind::fake)
            return std::make_unique<FakeSettingsStore>();
        return std::make_unique<JsonSettingsStore>(m_dir.filePath(QStringLiteral("Velmo")));
    }
    TempDir m_dir;
};

TEST_P(SettingsContract, ValuesKeepTheirTypes)
{
    auto store = make();
    // Eight bytes with the length given, since the leading zero would otherwise end the data: two
    // escaped bytes, a space and "bytes".
    const QByteArray binary("\0\xff bytes", 8);
    struct Case {
        const char* key;
        SettingsValue value;
    } cases[] = {
        { "flag", true },
        { "off", false },
        { "number", 0.45 },
        { "zero", 0.0 },
        { "text", QStringLiteral("Pop") },
        { "empty text", QString() },
        { "data", binary },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(store->setValue(QString::fromLatin1(c.key), c.value)) << c.key;
    // Reading starts only after every key is written, so a write that damaged an earlier entry
    // would show up here. Values such as false and 0.0 must come back as present, not as nullopt.
    for (const auto& c : cases)
        EXPECT_EQ(store->value(QString::fromLatin1(c.key)), c.value) << c.key;
    // A Boolean is never read as a number, nor a number as a Boolean.
    EXPECT_EQ(store->boolValue(QStringLiteral("flag")), true);
    EXPECT_EQ(store->numberValue(QStringLiteral("flag")), std::nullopt);
    // The stored 0.0 must not pass for false.
    EXPECT_EQ(store->boolValue(QStringLiteral("zero")), std::nullopt);
    EXPECT_EQ(store->stringValue(QStringLiteral("data")), std::nullopt);
}

TEST_P(SettingsContract, KeysRemoveAndReplace)
{
    auto store = make();
    EXPECT_TRUE(store->keys().isEmpty());
    EXPECT_EQ(store->value(QStringLiteral("missing")), std::nullopt);
    // Removing a key that was never there counts as success.
    EXPECT_TRUE(store->remove(QStringLiteral("missing")));
    store->setValue(QStringLiteral("a"), 1.0);
    store->setValue(QStringLiteral("b"), true);
    // Replaces a number with text under the same key: the type changes with the value, and no
    // second entry appears.
    store->setValue(QStringLiteral("a"), QStringLiteral("now text"));
    QStringList keys = store->keys();
    // The contract promises no order of keys, so they are sorted before the comparison.
    keys.sort();
    EXPECT_EQ(keys, (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_EQ(store->stringValue(QStringLiteral("a")), QStringLiteral("now text"));
    EXPECT_TRUE(store->remove(QStringLiteral("b")));
    EXPECT_FALSE(store->contains(QStringLiteral("b")));
    EXPECT_TRUE(store->contains(QStringLiteral("a")));
}

// Runs each test above once per kind, so a difference between fake and real store fails under the
// name of the one that deviates.
INSTANTIATE_TEST_SUITE_P(
    Stores, SettingsContract, ::testing::Values(ContractKind::fake, ContractKind::real), contractKindName);

// Folder watcher ------------------------------------------------------------------------------------------------

// The real watcher hears the file system; the fake is told the same happenings by the test.
class FolderWatcherContract : public ::testing::TestWithParam<ContractKind> {
protected:
    // Both signals are recorded in one list, which keeps their relative order for the tests. The
    // folder is created for the fake as well, so that the file steps are the same for both kinds.
    FolderWatcherContract()
    {
        if (GetParam() == ContractKind::fake)
            m_watcher = std::make_unique<FakeFolderWatcher>();
        else
            m_watcher = std::make_unique<InotifyFolderWatcher>();
        QObject::connect(
            m_watcher.get(), &FolderWatcher::entriesChanged, &m_receiver, [this] { m_events << "changed"; });
        QObject::connect(m_watcher.get(), &FolderWatcher::folderGone, &m_receiver, [this] { m_events << "gone"; });
        m_folder = m_dir.filePath(QStringLiteral("shots"));
        QDir().mkpath(m_folder);
    }
    // Null when the real watcher is under test; the helpers use that to decide whether the signal
    // has to be triggered by hand.
    FakeFolderWatcher* fake() const { return qobject_cast<FakeFolderWatcher*>(m_watcher.get()); }

    void addEntry(const QString& name)
    {
        QFile file(m_folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        // Closed before the fake is told, so the entry is complete on disk when the signal goes
        // out.
        file.close();
        if (fake())
            fake()->changed();
    }
    void removeFolder()
    {
        ASSERT_TRUE(QDir(m_folder).removeRecursively());
        if (fake())
            fake()->gone();
    }
    // Waits for `event`; what came before it has been delivered too.
    bool waitFor(const QString& event)
    {
        // Runs the event loop until the event is in the list, for at most 10 seconds. An event
        // recorded earlier satisfies it at once.
        return QTest::qWaitFor([&] { return m_events.contains(event); }, 10000);
    }

    TempDir m_dir;
    QString m_folder;
    std::unique_ptr<FolderWatcher> m_watcher;
    QObject m_receiver;
    QStringList m_events;
};

TEST_P(FolderWatcherContract, EntriesThenTheFolderGoing)
{
    // A folder that does not exist and an empty path are both refused, and a refusal must not
    // prevent the valid watch that follows.
    EXPECT_FALSE(m_watcher->watch(m_dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(m_watcher->watch(QString()));
    ASSERT_TRUE(m_watcher->watch(m_folder));
    addEntry(QStringLiteral("one.png"));
    ASSERT_TRUE(waitFor(QStringLiteral("changed")));
    removeFolder();
    ASSERT_TRUE(waitFor(QStringLiteral("gone")));
    // Only the last event is fixed: deleting the entry along with the folder may add further
    // "changed" events before "gone".
    EXPECT_EQ(m_events.last(), "gone");
}

TEST_P(FolderWatcherContract, NothingArrivesAfterUnwatch)
{
    ASSERT_TRUE(m_watcher->watch(m_folder));
    m_watcher->unwatch();
    m_watcher->unwatch(); // safe when idle
    // The fake is told of this change too, and has to swallow it while nothing is watched.
    addEntry(QStringLiteral("unseen.png"));
    // A second folder's watch is the marker: its first event comes after anything the first one sent.
    const QString other = m_dir.filePath(QStringLiteral("other"));
    QDir().mkpath(other);
    ASSERT_TRUE(m_watcher->watch(other));
    // addEntry writes into m_folder, so it is pointed at the folder now being watched.
    m_folder = other;
    addEntry(QStringLiteral("seen.png"));
    ASSERT_TRUE(waitFor(QStringLiteral("changed")));
    // Exactly one event: a second "changed" would mean that the file added after unwatch was
    // reported.
    EXPECT_EQ(m_events, QStringList { QStringLiteral("changed") });
}

TEST_P(FolderWatcherContract, AReceiverThatIsGoneIsNeverCalled)
{
    auto receiver = std::make_unique<QObject>();
    bool called = false;
    QObject::connect(m_watcher.get(), &FolderWatcher::entriesChanged, receiver.get(), [&] { called = true; });
    // The receiver dies before anything is watched. Qt drops a connection when its context object
    // is destroyed, so the lambda must not run.
    receiver.reset();
    ASSERT_TRUE(m_watcher->watch(m_folder));
    addEntry(QStringLiteral("a.png"));
    // The fixture's own connection hears the signal, which proves that it was sent while the dead
    // receiver stayed out of it.
    ASSERT_TRUE(waitFor(QStringLiteral("changed")));
    EXPECT_FALSE(called);
}

INSTANTIATE_TEST_SUITE_P(
    Watchers, FolderWatcherContract, ::testing::Values(ContractKind::fake, ContractKind::real), contractKindName);

// Session monitor -----------------------------------------------------------------------------------------------

// Without a system bus (as here) the real monitor follows nothing and stays silent; the fake is silent until
// the test sends an event. Both are ready to be observed from creation on.
class SessionMonitorContract : public ::testing::TestWithParam<ContractKind> { };

TEST_P(SessionMonitorContract, SilentUntilSomethingHappens)
{
    std::unique_ptr<SessionMonitor> monitor;
    if (GetParam() == ContractKind::fake)
        monitor = std::make_unique<FakeSessionMonitor>();
    else
        monitor = std::make_unique<LogindSessionMonitor>();
    QStringList events;
    QObject receiver;
    QObject::connect(monitor.get(), &SessionMonitor::willSleep, &receiver, [&] { events << "willSleep"; });
    QObject::connect(monitor.get(), &SessionMonitor::didWake, &receiver, [&] { events << "didWake"; });
    QObject::connect(monitor.get(), &SessionMonitor::sessionDidResignActive, &receiver, [&] { events << "resigned"; });
    QObject::connect(monitor.get(), &SessionMonitor::sessionDidBecomeActive, &receiver, [&] { events << "active"; });
    // A posted marker: whatever the monitor had queued at creation is delivered before it.
    bool marker = false;
    // Queued calls to one receiver run in posting order, so once the marker is set, earlier ones
    // have run. The wait also gives the event loop a turn.
    QMetaObject::invokeMethod(
        &receiver, [&] { marker = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return marker; }, 5000));
    EXPECT_TRUE(events.isEmpty());
    // The cast gives null for the real monitor, for which the test ends with the silence checked
    // above.
    if (auto* fake = qobject_cast<FakeSessionMonitor*>(monitor.get())) {
        fake->send(SessionEvent::willSleep);
        fake->send(SessionEvent::didWake);
        fake->send(SessionEvent::sessionResignedActive);
        fake->send(SessionEvent::sessionBecameActive);
        // Compared without waiting: sender and receiver live in the same thread, so the connected
        // lambdas run inside send().
        EXPECT_EQ(events, (QStringList { "willSleep", "didWake", "resigned", "active" }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, SessionMonitorContract, ::testing::Values(ContractKind::fake, ContractKind::real), contractKindName);

} // namespace
