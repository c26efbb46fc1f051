#include "platform/freedesktop/DesktopEntries.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

class DesktopEntriesTest : public ::testing::Test {
protected:
    QString folder(const QString& name) const { return m_root.filePath(name + QStringLiteral("/applications")); }
    void write(const QString& path, const QByteArray& wmClass, const QByteArray& name)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/usr/bin/" + wmClass.toLower()
            + " %U\nStartupWMClass=" + wmClass + "\n");
    }
    std::optional<QString> nameOf(const DesktopEntries& entries, const QString& wmClass) const
    {
        const auto entry = entries.resolve({}, {}, wmClass, {});
        return entry ? std::optional(entry->id + QLatin1Char(' ') + entry->name) : std::nullopt;
    }

    TempDir m_root;
};

// Installing, renaming and removing applications while the program runs: the entries follow, in the user's
// folder (made only by the first installation), the system folders and their subfolders alike.
TEST_F(DesktopEntriesTest, FollowsApplicationsInstalledAndRemovedWhileRunning)
{
    QDir().mkpath(folder(QStringLiteral("system")));
    QDir().mkpath(m_root.filePath(QStringLiteral("home"))); // the data folder exists, its applications not yet
    write(folder(QStringLiteral("system")) + QStringLiteral("/org.example.Old.desktop"), "Old", "Old App");
    DesktopEntries entries({ folder(QStringLiteral("home")), folder(QStringLiteral("system")) });
    EXPECT_EQ(nameOf(entries, QStringLiteral("Old")), "org.example.Old Old App");
    EXPECT_FALSE(nameOf(entries, QStringLiteral("Fresh")));

    struct Step {
        const char* name;
        std::function<void()> change;
        const char* wmClass;
        std::optional<QString> expected;
    } steps[] = {
        { "installed into a user folder that did not exist",
            [&] {
                write(folder(QStringLiteral("home")) + QStringLiteral("/org.example.Fresh.desktop"), "Fresh", "Fresh");
            },
            "Fresh", QStringLiteral("org.example.Fresh Fresh") },
        { "installed into a subfolder",
            [&] { write(folder(QStringLiteral("system")) + QStringLiteral("/vendor/tool.desktop"), "Tool", "Tool"); },
            "Tool", QStringLiteral("vendor-tool Tool") },
        { "renamed by an update",
            [&] {
                write(folder(QStringLiteral("system")) + QStringLiteral("/org.example.Old.desktop"), "Old", "Renamed");
            },
            "Old", QStringLiteral("org.example.Old Renamed") },
        { "the user's own entry hides the system's",
            [&] { write(folder(QStringLiteral("home")) + QStringLiteral("/org.example.Old.desktop"), "Old", "Mine"); },
            "Old", QStringLiteral("org.example.Old Mine") },
        { "removed",
            [&] { QFile::remove(folder(QStringLiteral("home")) + QStringLiteral("/org.example.Fresh.desktop")); },
            "Fresh", std::nullopt },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return nameOf(entries, QString::fromLatin1(step.wmClass)) == step.expected; }, 10000))
            << nameOf(entries, QString::fromLatin1(step.wmClass)).value_or(QStringLiteral("none")).toStdString();
    }
}

// An editor and its client share a window class: a window of the editor's own program is credited to the
// editor, whichever entry the folders list first.
TEST_F(DesktopEntriesTest, OfEntriesSharingAWindowClassTheWindowsOwnProgramIsMeant)
{
    const QString apps = folder(QStringLiteral("system"));
    QDir().mkpath(apps);
    const auto entry = [&](const char* id, const QByteArray& body) {
        QFile file(apps + QLatin1Char('/') + QString::fromLatin1(id) + QStringLiteral(".desktop"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\n" + body);
    };
    // The folders list entries in no order a reader may rely on: the client first and last are both tried.
    for (const char* clientID : { "a-emacsclient", "zz-emacsclient" }) {
        SCOPED_TRACE(clientID);
        QDir(apps).removeRecursively();
        QDir().mkpath(apps);
        entry(clientID,
            "Name=Emacs (Client)\nExec=/usr/bin/emacsclient --alternate-editor= --reuse-frame %F\n"
            "StartupWMClass=Emacs\n");
        entry("emacs", "Name=Emacs\nExec=emacs %F\nStartupWMClass=Emacs\n");
        DesktopEntries entries({ apps });
        struct Case {
            const char* instance;
            const char* exe;
            const char* id;
        } cases[] = {
            { "emacs", "emacs", "emacs" },
            { "emacs", "emacs-gtk", "emacs" }, // Debian's alternative: the ID names the window
            { "emacs", "emacsclient", clientID }, // a window of the client's own program
        };
        for (const Case& c : cases) {
            const auto found = entries.resolve(
                {}, QString::fromLatin1(c.instance), QStringLiteral("Emacs"), QString::fromLatin1(c.exe));
            ASSERT_TRUE(found) << c.exe;
            EXPECT_EQ(found->id, QString::fromLatin1(c.id)) << c.instance << " " << c.exe;
        }
    }
}

} // namespace
