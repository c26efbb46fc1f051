// The built program on a private X server, with a private home: launches of every kind, a second launch, a
// history that cannot be opened, the hot key and the end of the session. Copies come from xclip and are
// looked for in the history file itself.
#include "support/ProgramTest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// Every file below a folder with its mode and bytes, to tell whether anything changed.
QStringList snapshot(const QString& folder)
{
    QStringList state;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile file(info.filePath());
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        state << info.filePath() + QLatin1Char(' ') + QString::number(info.permissions(), 8) + QLatin1Char(' ')
                + QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char(' ')
                + QString::fromLatin1(bytes.toHex().left(64)) + QString::number(qHash(bytes));
    }
    state.sort();
    return state;
}

class ProgramX11Test : public ProgramTest { };

TEST_F(ProgramX11Test, FirstLaunchCapturesAnswersTheHotKeyAndEndsCleanlyOnSigterm)
{
    program.setting(QStringLiteral("captureEnabled"), true);
    // The guide was seen (its own first launch is OnboardingProgramX11Test's).
    program.setting(QStringLiteral("onboardingVersion"), 1.0);
    QProcess* velmo = program.start();
    ASSERT_TRUE(program.waitForLog(QStringLiteral("launched; hot key live")));
    // First launch: the night look introduced and stored.
    EXPECT_EQ(
        JsonSettingsStore(program.configFolder()).stringValue(QStringLiteral("appearance")), QStringLiteral("night"));
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(program.dataFolder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Another application copies: the history file gains the item.
    ASSERT_TRUE(program.copyText(QStringLiteral("copied by xclip")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return program.history("SELECT preview FROM clips").contains(QStringLiteral("copied by xclip")); },
        15000))
        << program.history("SELECT preview FROM clips").join(QLatin1Char('|')).toStdString();

    // The default hot key reaches the program (no tray and no window manager on this server).
    ASSERT_TRUE(program.key(QStringLiteral("alt+shift+space")));
    EXPECT_TRUE(program.waitForLog(QStringLiteral("hot key pressed")));

    // A second launch asks the first to show the shelf and ends at once.
    EXPECT_TRUE(program.secondLaunch());
    EXPECT_TRUE(program.waitForLog(QStringLiteral("asked to show the shelf")));
    // The instance socket is private to the user.
    ASSERT_EQ(
        ::stat(QFile::encodeName(program.home().filePath(QStringLiteral("runtime/velmo"))).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The session ends: the history is closed cleanly and intact.
    ASSERT_TRUE(program.quit(velmo));
    EXPECT_TRUE(program.log(velmo).contains(QStringLiteral("shut down")));
    EXPECT_FALSE(QFileInfo::exists(program.historyFile() + QStringLiteral("-wal"))
        && QFileInfo(program.historyFile() + QStringLiteral("-wal")).size() > 0);
    EXPECT_EQ(program.history("PRAGMA integrity_check"), QStringList { QStringLiteral("ok") });
    EXPECT_EQ(program.history("SELECT preview FROM clips"), QStringList { QStringLiteral("copied by xclip") });

    // The next launch finds it.
    QProcess* again = program.start();
    ASSERT_TRUE(program.waitForLog(QStringLiteral("launched; hot key live")));
    EXPECT_FALSE(program.log(again).contains(QStringLiteral("cannot be opened")));
    EXPECT_TRUE(program.quit(again));
    EXPECT_EQ(program.history("SELECT count(*) FROM clips"), QStringList { QStringLiteral("1") });
}

TEST_F(ProgramX11Test, ALoginLaunchShowsOnlyTheStatusItemAndTheDemoItsShelf)
{
    program.setting(QStringLiteral("onboardingVersion"), 1.0);
    QProcess* login = program.start({ QStringLiteral("--login") });
    ASSERT_TRUE(program.waitForLog(QStringLiteral("launched; hot key live")));
    EXPECT_TRUE(program.log(login).contains(QStringLiteral("login launch: only the status item")));
    EXPECT_TRUE(program.shelfWindow().isEmpty());
    // The hot key brings the shelf, and the log times its first frame.
    ASSERT_TRUE(program.key(QStringLiteral("alt+shift+space")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !program.shelfWindow().isEmpty(); }, 10000));
    EXPECT_TRUE(program.waitForLog(QStringLiteral("shelf first frame after")));
    ASSERT_TRUE(program.quit(login));

    QProcess* demo = program.start({ QStringLiteral("--demo") });
    ASSERT_TRUE(program.waitForLog(QStringLiteral("launch shows the shelf")));
    const QRegularExpression where(QStringLiteral("opening the history in \"([^\"]+)\""));
    const auto match = where.match(program.log(demo));
    ASSERT_TRUE(match.hasMatch()) << program.logText(demo);
    const QString folder = match.captured(1);
    EXPECT_TRUE(folder.startsWith(program.home().filePath(QStringLiteral("runtime"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !program.shelfWindow().isEmpty(); }, 10000));
    program.grabScreen(QStringLiteral("demo-launch.png"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return historyRows(folder + QStringLiteral("/history.sqlite"), "SELECT count(*) FROM clips")
                       .value(0)
                       .toInt()
                >= 5;
        },
        15000));
    // The user's own history (made by the login launch) is not touched.
    EXPECT_EQ(program.history("SELECT count(*) FROM clips"), QStringList { QStringLiteral("0") });
    ASSERT_TRUE(program.quit(demo));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// A history that cannot be opened: an alert whose only button quits, and nothing on disk changed.
TEST_F(ProgramX11Test, AHistoryThatCannotBeOpenedEndsInTheAlertAndChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        { "newer database",
            [&] {
                ASSERT_TRUE(QDir().mkpath(program.dataFolder()));
                ::chmod(QFile::encodeName(program.dataFolder()).constData(), 0700);
                sqlite3* db = nullptr;
                sqlite3_open(QFile::encodeName(program.historyFile()).constData(), &db);
                sqlite3_exec(db, "CREATE TABLE clips(x); INSERT INTO clips VALUES(1); PRAGMA user_version=7;", nullptr,
                    nullptr, nullptr);
                sqlite3_close(db);
                ::chmod(QFile::encodeName(program.historyFile()).constData(), 0600);
            } },
        { "unwritable data folder",
            [&] {
                // A file where the folder would be: the folder cannot be made (root may write anywhere else).
                QFile file(program.dataFolder());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("in the way");
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(program.home().filePath(QStringLiteral("data"))).removeRecursively();
        QDir().mkpath(program.home().filePath(QStringLiteral("data")));
        c.prepare();
        const QStringList before = snapshot(program.home().filePath(QStringLiteral("data")));

        QProcess* velmo = program.start();
        QString window;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !(window = program.visibleWindow(QStringLiteral("open your history"))).isEmpty(); }, 20000))
            << program.logText(velmo);
        EXPECT_TRUE(program.log(velmo).contains(QStringLiteral("the history cannot be opened")));
        // The one button quits. A window just mapped may refuse the focus for a moment (not yet viewable to
        // the server while the window manager frames it): ask again until it takes it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return program.xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), window });
            },
            10000))
            << program.logText(velmo);
        ASSERT_TRUE(program.waitForStillScreen());
        program.grabScreen(QStringLiteral("history-alert-%1.png")
                               .arg(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'))));
        ASSERT_TRUE(program.key(QStringLiteral("Return")));
        EXPECT_TRUE(program.ends(velmo, 1));
        EXPECT_EQ(snapshot(program.home().filePath(QStringLiteral("data"))), before);
    }
}

// No X display to open (none set, a Wayland session without XWayland, a display that is not there): one line
// says what the program needs, and it ends with 1 instead of aborting inside the toolkit.
TEST(ProgramWithoutDisplayTest, SaysItNeedsAnX11SessionAndEndsWithOne)
{
    struct Case {
        const char* name;
        QStringList set; // NAME=value
        QString reason;
    };
    const Case cases[] = {
        { "no display", {}, QStringLiteral("DISPLAY is not set.") },
        { "Wayland without XWayland",
            { QStringLiteral("WAYLAND_DISPLAY=wayland-0"), QStringLiteral("XDG_SESSION_TYPE=wayland") },
            QStringLiteral("DISPLAY is not set.") },
        { "a display nobody serves", { QStringLiteral("DISPLAY=:4711") },
            QStringLiteral("the display \":4711\" cannot be opened.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        ASSERT_TRUE(makeProgramHome(home));
        QProcessEnvironment env = programEnvironment(QProcessEnvironment::systemEnvironment(), home);
        for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM" })
            env.remove(QString::fromLatin1(name));
        for (const QString& pair : c.set)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        QProcess velmo;
        velmo.setProcessEnvironment(env);
        velmo.start(programPath(), {});
        ASSERT_TRUE(velmo.waitForFinished(20000));
        const QString said = QString::fromUtf8(velmo.readAllStandardError());
        EXPECT_EQ(velmo.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(velmo.exitCode(), 1) << said.toStdString();
        EXPECT_EQ(said.toStdString(),
            (QStringLiteral("velmo: this program needs an X11 session (or XWayland): ") + c.reason + QLatin1Char('\n'))
                .toStdString());
    }
}

} // namespace
