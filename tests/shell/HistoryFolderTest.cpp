// Which history folders the program accepts before it opens the history there.
#include "shell/HistoryFolder.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmo;
using velmo::test::TempDir;

namespace {

TEST(HistoryFolderTest, LinksAreFollowedOnlyToFoldersOfThisUser)
{
    TempDir dir;
    const auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    const auto native = [](const QString& p) { return QFile::encodeName(p); };
    ASSERT_TRUE(QDir().mkpath(path("mine")));
    ASSERT_EQ(::symlink(native(path("mine")).constData(), native(path("to-mine")).constData()), 0);
    ASSERT_EQ(::symlink(native(path("nowhere")).constData(), native(path("dangling")).constData()), 0);
    QFile file(path("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QDir().mkpath(path("open-to-all")));
    ::chmod(native(path("open-to-all")).constData(), 0777);
    ASSERT_TRUE(QDir().mkpath(path("theirs")));
    // Another user's folder: as root the folder is given away; otherwise the root folder stands in.
    const QString theirs = ::getuid() == 0 ? path("theirs") : QStringLiteral("/");
    if (::getuid() == 0) {
        ASSERT_EQ(::chown(native(theirs).constData(), 65534, 65534), 0);
    }
    ASSERT_EQ(::symlink(native(theirs).constData(), native(path("to-theirs")).constData()), 0);

    struct Case {
        QString folder;
        bool accepted;
    };
    const Case cases[] = {
        { path("mine"), true },
        { path("to-mine"), true },
        { path("new/Velmo"), true }, // made by the store, below a folder of ours
        { path("dangling"), false },
        { path("file"), false },
        { path("to-theirs"), false },
        { path("open-to-all/Velmo"), false }, // anyone could put their own folder there first
        { QStringLiteral("relative/Velmo"), false },
        { QString(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const auto checked = HistoryFolder::check(c.folder);
        EXPECT_EQ(checked.has_value(), c.accepted) << (checked ? "" : checked.error().toStdString());
    }
    EXPECT_FALSE(QFileInfo::exists(path("new"))); // checking makes nothing
}

} // namespace
