#include "platform/freedesktop/InotifyEvents.h"
#include "platform/UniqueFd.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/inotify.h>

using namespace velmo;
using namespace velmo::test;

namespace {

UniqueFd watchFolder(const QString& folder, int* watch)
{
    UniqueFd inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    *watch = inotify ? ::inotify_add_watch(inotify.get(), QFile::encodeName(folder).constData(), IN_CREATE) : -1;
    return inotify;
}

// More events than one read takes: every one comes back, in order, with its whole name, however the reads split
// them (long names, and names that are not ASCII).
TEST(InotifyEventsTest, ReadsEveryWaitingEventInOrderAcrossReads)
{
    TempDir folder;
    int watch = -1;
    const UniqueFd inotify = watchFolder(folder.path(), &watch);
    ASSERT_TRUE(inotify);
    ASSERT_GE(watch, 0);

    QStringList names;
    for (int i = 0; i < 400; ++i)
        names << QStringLiteral("%1 Überblick ✓ ").arg(i, 4, 10, QLatin1Char('0')) + QString(180, QLatin1Char('x'));
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }

    const QList<InotifyEvent> events = readInotifyEvents(inotify.get());
    ASSERT_EQ(events.size(), names.size()); // some 90 KB of events, several reads of the drain
    for (qsizetype i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].watch, watch);
        EXPECT_TRUE(events[i].mask & IN_CREATE);
        EXPECT_EQ(events[i].name, names[i]);
    }
    EXPECT_TRUE(readInotifyEvents(inotify.get()).isEmpty()) << "the drain left events behind";
}

// Nothing waiting returns at once with nothing, as does a descriptor that is not there; an event on the folder
// itself has no name.
TEST(InotifyEventsTest, NothingWaitingNoDescriptorAndTheFolderItself)
{
    TempDir folder;
    int watch = -1;
    const UniqueFd inotify = watchFolder(folder.path(), &watch);
    ASSERT_TRUE(inotify);
    EXPECT_TRUE(readInotifyEvents(inotify.get()).isEmpty());
    EXPECT_TRUE(readInotifyEvents(-1).isEmpty());

    const int self = ::inotify_add_watch(inotify.get(), QFile::encodeName(folder.path()).constData(), IN_ATTRIB);
    ASSERT_EQ(self, watch); // one watch per folder, its events widened
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QList<InotifyEvent> events = readInotifyEvents(inotify.get());
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].mask & IN_ATTRIB);
    EXPECT_TRUE(events[0].name.isEmpty());
}

} // namespace
