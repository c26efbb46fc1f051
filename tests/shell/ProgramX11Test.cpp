// The built program on a private X server, with a private home: launches of every kind, a second launch, a
// history that cannot be opened, the hot key and the end of the session. Copies come from xclip and are
// looked for in the history file itself.
#include "ProgramHome.h"
#include "platform/x11/JsonSettingsStore.h"
#include "support/PrivateXServer.h"
#include "support/TestPrograms.h"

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

class ProgramX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isValid());
        ASSERT_TRUE(makeProgramHome(home));
    }
    void TearDown() override
    {
        for (auto& p : programs) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    QString configFolder() const { return home.filePath(QStringLiteral("config/Velmo")); }
    QString dataFolder() const { return home.filePath(QStringLiteral("data/Velmo")); }
    QString historyFile() const { return dataFolder() + QStringLiteral("/history.sqlite"); }
    void setting(const QString& key, const SettingsValue& value)
    {
        JsonSettingsStore(configFolder()).setValue(key, value);
    }

    QProcessEnvironment environment() const { return programEnvironment(x.environment(), home); }

    QProcess* start(const QStringList& args = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(programPath(), args);
        EXPECT_TRUE(process->waitForStarted(10000));
        programs.push_back(std::move(process));
        logs.emplace_back();
        return programs.back().get();
    }
    // The program's log so far.
    QString& log(QProcess* process)
    {
        for (std::size_t i = 0; i < programs.size(); ++i) {
            if (programs[i].get() == process) {
                logs[i] += QString::fromUtf8(process->readAllStandardError());
                return logs[i];
            }
        }
        static QString none;
        return none;
    }
    bool waitForLog(QProcess* process, const QString& text, int ms = 20000)
    {
        const bool seen = QTest::qWaitFor([&] { return log(process).contains(text); }, ms);
        if (!seen)
            ADD_FAILURE() << "not logged: " << text.toStdString() << "\n" << log(process).toStdString();
        return seen;
    }
    bool xdotool(const QStringList& args) { return x.run(QStringLiteral("xdotool"), args); }
    QString output(const QString& program, const QStringList& args) { return x.output(program, args); }
    // The shown shelf's window id; empty while none shows.
    QString shelfWindow()
    {
        return output(QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("Clipboard History") });
    }
    // A picture of the screen in the build tree, to be looked at.
    void grabScreen(const QString& name)
    {
        QDir().mkpath(QStringLiteral(VELMO_BINARY_DIR "/screenshots"));
        x.run(screenGrabberPath(), { QStringLiteral(VELMO_BINARY_DIR "/screenshots/") + name });
    }
    bool ends(QProcess* process, int code)
    {
        if (!process->waitForFinished(20000)) {
            ADD_FAILURE() << "still running\n" << log(process).toStdString();
            return false;
        }
        log(process);
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit) << log(process).toStdString();
        EXPECT_EQ(process->exitCode(), code) << log(process).toStdString();
        return process->exitStatus() == QProcess::NormalExit && process->exitCode() == code;
    }

    PrivateXServer x;
    TempDir home;
    std::vector<std::unique_ptr<QProcess>> programs;
    std::vector<QString> logs;
};

TEST_F(ProgramX11Test, FirstLaunchCapturesAnswersTheHotKeyAndEndsCleanlyOnSigterm)
{
    setting(QStringLiteral("captureEnabled"), true);
    // The guide was seen (its own first launch is OnboardingProgramX11Test's).
    setting(QStringLiteral("onboardingVersion"), 1.0);
    QProcess* velmo = start();
    ASSERT_TRUE(waitForLog(velmo, QStringLiteral("launched; hot key live")));
    // First launch: the night look introduced and stored.
    EXPECT_EQ(JsonSettingsStore(configFolder()).stringValue(QStringLiteral("appearance")), QStringLiteral("night"));
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(dataFolder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Another application copies: the history file gains the item.
    ASSERT_TRUE(x.copy(QStringLiteral("copied by xclip")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return historyRows(historyFile(), "SELECT preview FROM clips").contains(QStringLiteral("copied by xclip"));
        },
        15000))
        << historyRows(historyFile(), "SELECT preview FROM clips").join(QLatin1Char('|')).toStdString();

    // The default hot key reaches the program (no tray and no window manager on this server).
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("alt+shift+space") }));
    EXPECT_TRUE(waitForLog(velmo, QStringLiteral("hot key pressed")));

    // A second launch asks the first to show the shelf and ends at once.
    QProcess* second = start();
    EXPECT_TRUE(ends(second, 0));
    EXPECT_TRUE(waitForLog(velmo, QStringLiteral("asked to show the shelf")));
    // The instance socket is private to the user.
    ASSERT_EQ(::stat(QFile::encodeName(home.filePath(QStringLiteral("runtime/velmo"))).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The session ends: the history is closed cleanly and intact.
    velmo->terminate();
    ASSERT_TRUE(ends(velmo, 0));
    EXPECT_TRUE(log(velmo).contains(QStringLiteral("shut down")));
    EXPECT_FALSE(QFileInfo::exists(historyFile() + QStringLiteral("-wal"))
        && QFileInfo(historyFile() + QStringLiteral("-wal")).size() > 0);
    EXPECT_EQ(historyRows(historyFile(), "PRAGMA integrity_check"), QStringList { QStringLiteral("ok") });
    EXPECT_EQ(
        historyRows(historyFile(), "SELECT preview FROM clips"), QStringList { QStringLiteral("copied by xclip") });

    // The next launch finds it.
    QProcess* again = start();
    ASSERT_TRUE(waitForLog(again, QStringLiteral("launched; hot key live")));
    EXPECT_FALSE(log(again).contains(QStringLiteral("cannot be opened")));
    again->terminate();
    EXPECT_TRUE(ends(again, 0));
    EXPECT_EQ(historyRows(historyFile(), "SELECT count(*) FROM clips"), QStringList { QStringLiteral("1") });
}

TEST_F(ProgramX11Test, ALoginLaunchShowsOnlyTheStatusItemAndTheDemoItsShelf)
{
    setting(QStringLiteral("onboardingVersion"), 1.0);
    QProcess* login = start({ QStringLiteral("--login") });
    ASSERT_TRUE(waitForLog(login, QStringLiteral("launched; hot key live")));
    EXPECT_TRUE(log(login).contains(QStringLiteral("login launch: only the status item")));
    EXPECT_TRUE(shelfWindow().isEmpty());
    // The hot key brings the shelf, and the log times its first frame.
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("alt+shift+space") }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shelfWindow().isEmpty(); }, 10000));
    EXPECT_TRUE(waitForLog(login, QStringLiteral("shelf first frame after")));
    login->terminate();
    ASSERT_TRUE(ends(login, 0));

    QProcess* demo = start({ QStringLiteral("--demo") });
    ASSERT_TRUE(waitForLog(demo, QStringLiteral("launch shows the shelf")));
    const QRegularExpression where(QStringLiteral("opening the history in \"([^\"]+)\""));
    const auto match = where.match(log(demo));
    ASSERT_TRUE(match.hasMatch()) << log(demo).toStdString();
    const QString folder = match.captured(1);
    EXPECT_TRUE(folder.startsWith(home.filePath(QStringLiteral("runtime"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shelfWindow().isEmpty(); }, 10000));
    grabScreen(QStringLiteral("demo-launch.png"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return historyRows(folder + QStringLiteral("/history.sqlite"), "SELECT count(*) FROM clips")
                       .value(0)
                       .toInt()
                >= 5;
        },
        15000));
    // The user's own history (made by the login launch) is not touched.
    EXPECT_EQ(historyRows(historyFile(), "SELECT count(*) FROM clips"), QStringList { QStringLiteral("0") });
    demo->terminate();
    ASSERT_TRUE(ends(demo, 0));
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
                ASSERT_TRUE(QDir().mkpath(dataFolder()));
                ::chmod(QFile::encodeName(dataFolder()).constData(), 0700);
                sqlite3* db = nullptr;
                sqlite3_open(QFile::encodeName(historyFile()).constData(), &db);
                sqlite3_exec(db, "CREATE TABLE clips(x); INSERT INTO clips VALUES(1); PRAGMA user_version=7;", nullptr,
                    nullptr, nullptr);
                sqlite3_close(db);
                ::chmod(QFile::encodeName(historyFile()).constData(), 0600);
            } },
        { "unwritable data folder",
            [&] {
                // A file where the folder would be: the folder cannot be made (root may write anywhere else).
                QFile file(dataFolder());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("in the way");
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home.filePath(QStringLiteral("data"))).removeRecursively();
        QDir().mkpath(home.filePath(QStringLiteral("data")));
        c.prepare();
        const QStringList before = snapshot(home.filePath(QStringLiteral("data")));

        QProcess* velmo = start();
        const QString window = [&] {
            QString id;
            (void)QTest::qWaitFor(
                [&] {
                    id = output(QStringLiteral("xdotool"),
                        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                            QStringLiteral("open your history") })
                             .section(QLatin1Char('\n'), 0, 0);
                    return !id.isEmpty();
                },
                20000);
            return id;
        }();
        ASSERT_FALSE(window.isEmpty()) << log(velmo).toStdString();
        QTest::qWait(300);
        grabScreen(QStringLiteral("history-alert-%1.png")
                       .arg(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'))));
        EXPECT_TRUE(log(velmo).contains(QStringLiteral("the history cannot be opened")));
        // The one button quits. A window just mapped may refuse the focus for a moment (not yet viewable to
        // the server while the window manager frames it): ask again until it takes it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), window });
            },
            10000))
            << log(velmo).toStdString();
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
        EXPECT_TRUE(ends(velmo, 1));
        EXPECT_EQ(snapshot(home.filePath(QStringLiteral("data"))), before);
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
