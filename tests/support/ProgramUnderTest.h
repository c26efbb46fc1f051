#pragma once

// The built program as a user has it, driven from outside: an X server of the test's own, a private home, the
// program started with arguments and environment, its log followed, keys pressed with xdotool, copies made with
// xclip, its history file read from another process, and pictures of the screen.
#include "platform/freedesktop/JsonSettingsStore.h"
#include "support/PrivateXServer.h"
#include "support/TempDir.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace velmo::test {

// The configuration, data, cache, runtime (0700) and temporary folders below `home`.
inline bool makeProgramHome(const TempDir& home)
{
    for (const char* sub : { "config", "data", "cache", "runtime", "tmp" })
        if (!QDir().mkpath(home.filePath(QString::fromLatin1(sub))))
            return false;
    return ::chmod(QFile::encodeName(home.filePath(QStringLiteral("runtime"))).constData(), 0700) == 0;
}

inline QProcessEnvironment programEnvironment(QProcessEnvironment env, const TempDir& home)
{
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("app.velmo.shell*=true"));
    env.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
    return env;
}

// Ends what a test started: asked to end first, killed when it does not.
inline void endProcesses(std::initializer_list<QProcess*> processes)
{
    for (QProcess* p : processes) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(10000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

// Rows of a query on the history file, read as another process would (read-only).
inline QStringList historyRows(const QString& file, const char* sql)
{
    QStringList out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return { QStringLiteral("<cannot open>") };
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    } else {
        out << QStringLiteral("<error %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
}

// How a program is started: its arguments, logging categories turned on besides the shell's (e.g.
// "app.velmo.preview.ai"), variables of its environment, and the program (the built one unless told).
class ProgramLaunch {
public:
    ProgramLaunch() = default;
    ProgramLaunch& with(const QStringList& args)
    {
        arguments = args;
        return *this;
    }
    ProgramLaunch& logging(const QString& category)
    {
        categories << category;
        return *this;
    }
    ProgramLaunch& set(const QString& name, const QString& value)
    {
        environment.append({ name, value });
        return *this;
    }
    ProgramLaunch& of(const QString& path)
    {
        program = path;
        return *this;
    }
    // Run in the child between fork and exec (limits the program inherits); async-signal-safe calls only.
    ProgramLaunch& inChild(std::function<void()> setup)
    {
        childSetup = std::move(setup);
        return *this;
    }

    QStringList arguments;
    QStringList categories;
    QList<std::pair<QString, QString>> environment;
    QString program = programPath();
    std::function<void()> childSetup;
};

// One program test's world: its X server (with a window manager when asked), its home and the programs it
// started there, each with the log it wrote so far. Everything it started ends with it.
class ProgramUnderTest {
public:
    // `serverArgs` go to Xvfb (e.g. "-extension", "RECORD" to leave an extension out).
    explicit ProgramUnderTest(const QStringList& serverArgs = {})
        : m_x(serverArgs)
    {
        m_ready = m_x.isValid() && makeProgramHome(m_home);
    }
    ~ProgramUnderTest()
    {
        for (auto& run : m_runs)
            endProcesses({ run.process.get() });
        for (auto it = m_helpers.rbegin(); it != m_helpers.rend(); ++it)
            endProcesses({ it->get() });
    }
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    static bool installed(const QString& tool) { return !QStandardPaths::findExecutable(tool).isEmpty(); }
    // The X server runs and the home is made.
    bool isReady() const { return m_ready; }

    // openbox on the server: true once it manages the screen (a real EWMH window manager gives the program's
    // windows focus and activation as on a desktop).
    bool startWindowManager()
    {
        QProcess* wm = startHelper(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
        return wm
            && QTest::qWaitFor(
                [&] {
                    return !m_x.output(QStringLiteral("xprop"),
                                   { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") })
                                .contains(QLatin1String("not found"));
                },
                10000);
    }
    // Another X client that lives as long as the test (a tray, a panel); ended before the window manager.
    QProcess* startHelper(const QString& program, const QStringList& args)
    {
        m_helpers.push_back(std::make_unique<QProcess>());
        QProcess* p = m_helpers.back().get();
        p->setProcessEnvironment(m_x.environment());
        p->start(program, args);
        return p->waitForStarted(10000) ? p : nullptr;
    }

    PrivateXServer& x() { return m_x; }
    const TempDir& home() const { return m_home; }
    QString configFolder() const { return m_home.filePath(QStringLiteral("config/Velmo")); }
    QString dataFolder() const { return m_home.filePath(QStringLiteral("data/Velmo")); }
    QString historyFile() const { return dataFolder() + QStringLiteral("/history.sqlite"); }
    void setting(const QString& key, const SettingsValue& value)
    {
        EXPECT_TRUE(JsonSettingsStore(configFolder()).setValue(key, value)) << key.toStdString();
    }
    // The settings every test but the first-launch ones starts from: capture on, the guide seen.
    void usualSettings()
    {
        setting(QStringLiteral("captureEnabled"), true);
        setting(QStringLiteral("onboardingVersion"), 1.0);
    }
    // A look of its own, kept: a first launch would otherwise move the appearance to the night look once.
    void keepLook(const QString& look)
    {
        setting(QStringLiteral("appearance"), look);
        setting(QStringLiteral("nightGlassIntroduced"), true);
        setting(QStringLiteral("midnightDesignVersion"), 2.0);
    }

    QProcessEnvironment environment(const ProgramLaunch& launch = {}) const
    {
        QProcessEnvironment env = programEnvironment(m_x.environment(), m_home);
        QString rules = env.value(QStringLiteral("QT_LOGGING_RULES"));
        for (const QString& category : launch.categories)
            rules += QLatin1Char('\n') + category + QStringLiteral("=true");
        env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
        for (const auto& [name, value] : launch.environment)
            env.insert(name, value);
        return env;
    }
    // Starts a program; the latest started is the one the calls below mean when given none.
    QProcess* start(const ProgramLaunch& launch = {}) { return startRun(launch, true); }
    QProcess* start(const QStringList& arguments) { return start(ProgramLaunch().with(arguments)); }
    // Starts a program and waits until it says it runs with its hot key; null (and a failure) when it does not.
    QProcess* launch(const ProgramLaunch& launch = {})
    {
        QProcess* p = start(launch);
        return waitForLog(QStringLiteral("launched; hot key"), p) ? p : nullptr;
    }
    QProcess* launch(const QStringList& arguments) { return launch(ProgramLaunch().with(arguments)); }
    // A launch while one runs: it asks the first to show the shelf and ends with 0 (the first stays current).
    bool secondLaunch() { return ends(startRun({}, false), 0); }
    QProcess* current() const { return m_current; }

    // The log (standard error) of a program so far.
    QString log(QProcess* process = nullptr)
    {
        Run* run = find(process);
        if (!run)
            return {};
        run->log += QString::fromUtf8(run->process->readAllStandardError());
        return run->log;
    }
    int logCount(const QString& text, QProcess* process = nullptr) { return int(log(process).count(text)); }
    std::string logText(QProcess* process = nullptr) { return log(process).toStdString(); }
    bool waitForLog(const QString& text, QProcess* process = nullptr, int ms = 20000)
    {
        const bool seen = QTest::qWaitFor([&] { return log(process).contains(text); }, ms);
        if (!seen)
            ADD_FAILURE() << "not logged: " << text.toStdString() << "\n" << logText(process);
        return seen;
    }
    // Waits for a program to end with `code`.
    bool ends(QProcess* process, int code)
    {
        if (!process->waitForFinished(20000)) {
            ADD_FAILURE() << "still running\n" << logText(process);
            return false;
        }
        log(process);
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit) << logText(process);
        EXPECT_EQ(process->exitCode(), code) << logText(process);
        return process->exitStatus() == QProcess::NormalExit && process->exitCode() == code;
    }
    // Asks a program to end, as the session's end does, and waits for it to end cleanly.
    bool quit(QProcess* process = nullptr)
    {
        process = process ? process : current();
        process->terminate();
        return ends(process, 0);
    }
    // Ends a program without judging how.
    void stop(QProcess* process = nullptr) { endProcesses({ process ? process : current() }); }

    bool xdotool(const QStringList& args) { return m_x.run(QStringLiteral("xdotool"), args); }
    QString xdotoolOutput(const QStringList& args) { return m_x.output(QStringLiteral("xdotool"), args); }
    bool key(const QString& keys) { return xdotool({ QStringLiteral("key"), keys }); }
    QString activeWindow() { return xdotoolOutput({ QStringLiteral("getactivewindow") }); }
    // The first shown window whose name matches; empty while none shows.
    QString visibleWindow(const QString& name)
    {
        return xdotoolOutput(
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name })
            .section(QLatin1Char('\n'), 0, 0);
    }
    QString shelfWindow() { return visibleWindow(QStringLiteral("Clipboard History")); }
    // A window's frame on the screen; empty when it is not there.
    QRect frame(const QString& window)
    {
        const QString text = xdotoolOutput({ QStringLiteral("getwindowgeometry"), window });
        const auto at = QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+)")).match(text);
        const auto size = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(text);
        if (!at.hasMatch() || !size.hasMatch())
            return {};
        return QRect(
            at.captured(1).toInt(), at.captured(2).toInt(), size.captured(1).toInt(), size.captured(2).toInt());
    }
    // Waits until the shelf shows (with the keyboard, where a window manager hands it out) and has drawn its
    // first frame: keys typed from then on reach its cards.
    bool waitForShelf(int framesBefore, bool active = true)
    {
        const bool shown = QTest::qWaitFor(
            [&] {
                const QString shelf = shelfWindow();
                return !shelf.isEmpty() && (!active || activeWindow() == shelf)
                    && logCount(QStringLiteral("shelf first frame after")) > framesBefore;
            },
            15000);
        if (!shown)
            ADD_FAILURE() << "the shelf did not show; shown: " << shelfWindow().toStdString() << ", active "
                          << activeWindow().toStdString() << "\n"
                          << logText();
        return shown;
    }
    // The hot key brings the shelf.
    bool showShelf(const QString& keys = QStringLiteral("alt+shift+space"), bool active = true)
    {
        const int frames = logCount(QStringLiteral("shelf first frame after"));
        return key(keys) && waitForShelf(frames, active);
    }

    // Another application copies a text (xclip stays its owner).
    bool copyText(const QString& text) { return m_x.copy(text); }
    // Files copied as a file manager copies them: a URI list.
    bool copyFiles(const QStringList& paths)
    {
        return m_x.run(QStringLiteral("xclip"),
            { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                QStringLiteral("text/uri-list") },
            uriList(paths));
    }
    static QByteArray uriList(const QStringList& paths)
    {
        QByteArray list;
        for (const QString& path : paths)
            list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
        return list;
    }

    QStringList history(const char* sql) const { return historyRows(historyFile(), sql); }
    int itemCount() const { return history("SELECT count(*) FROM clips").value(0).toInt(); }
    QStringList previews() const { return history("SELECT preview FROM clips ORDER BY copied DESC"); }
    // Waits until the newest item of the history is this text.
    bool waitForNewest(const QString& text, int ms = 15000)
    {
        const bool seen = QTest::qWaitFor([&] { return previews().value(0) == text; }, ms);
        if (!seen)
            ADD_FAILURE() << "not the newest item: " << text.toStdString()
                          << "\nhistory: " << previews().join(QLatin1Char('|')).toStdString() << "\n"
                          << logText();
        return seen;
    }
    // Copies a text and waits until it is the newest item.
    bool copyAndWait(const QString& text) { return copyText(text) && waitForNewest(text); }

    // A picture of the screen, saved in the build tree to be looked at (`name` may hold a folder).
    QImage grabScreen(const QString& name)
    {
        const QString path = QStringLiteral(VELMO_BINARY_DIR "/screenshots/") + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        m_x.run(screenGrabberPath(), { path });
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }
    // A picture of `area` of the screen (all of it when empty), not kept.
    QImage screen(const QRect& area = {})
    {
        const QString path = m_home.filePath(QStringLiteral("tmp/screen.png"));
        if (!m_x.run(screenGrabberPath(), { path }))
            return {};
        const QImage whole = QImage(path).convertToFormat(QImage::Format_RGB32);
        return area.isEmpty() ? whole : whole.copy(area);
    }
    // Waits until nothing moves in `area` of the screen (all of it when empty): a picture is the same as one of
    // the two before it there (a fade, a scroll or a window's entrance has ended). A blinking caret has two states:
    // on a loaded machine, where taking a picture lasts as long as a blink, no two pictures in a row may agree, but
    // every other one does. An area that leaves out the focused card leaves out the light that runs around its edge.
    bool waitForStillScreen(const QRect& area = {}, int ms = 15000)
    {
        QImage last = screen(area);
        QImage before;
        const bool still = QTest::qWaitFor(
            [&] {
                const QImage now = screen(area);
                const bool same = !now.isNull() && (now == last || now == before);
                before = std::exchange(last, now);
                return same;
            },
            ms);
        if (!still)
            ADD_FAILURE() << "the screen never stood still";
        return still;
    }
    // Waits until `area` of the screen (all of it when empty) shows something else than `before` in at least
    // `pixels` pixels (more than a caret's blink), then until it stands still: the answer to a key or a click
    // has been drawn.
    bool waitForScreenChange(const QImage& before, const QRect& area = {}, int pixels = 100, int ms = 15000)
    {
        const bool changed = QTest::qWaitFor([&] { return pixelsChanged(before, screen(area)) >= pixels; }, ms);
        if (!changed)
            ADD_FAILURE() << "the screen did not change";
        return changed && waitForStillScreen(area, ms);
    }
    static int pixelsChanged(const QImage& before, const QImage& after)
    {
        if (before.size() != after.size() || before.format() != after.format())
            return before.width() * before.height();
        int changed = 0;
        for (int y = 0; y < before.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
            for (int x = 0; x < before.width(); ++x)
                changed += a[x] != b[x];
        }
        return changed;
    }
    // Waits until the screen holds at least `count` pixels near `colour` (each channel within `tolerance`).
    bool waitForColour(const QColor& colour, int count, int tolerance = 12, int ms = 15000)
    {
        int found = 0;
        const bool seen
            = QTest::qWaitFor([&] { return (found = pixelsNear(screen(), colour, tolerance)) >= count; }, ms);
        if (!seen)
            ADD_FAILURE() << "the screen shows " << found << " pixels near " << colour.name().toStdString();
        return seen;
    }
    // Where on a picture the pixels near `colour` are; empty without any.
    static QRect colourBox(const QImage& picture, const QColor& colour, int tolerance = 12)
    {
        QRect box;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (near(picture.pixel(x, y), colour, tolerance))
                    box |= QRect(x, y, 1, 1);
        return box;
    }
    static bool near(QRgb pixel, const QColor& colour, int tolerance)
    {
        return std::abs(qRed(pixel) - colour.red()) <= tolerance
            && std::abs(qGreen(pixel) - colour.green()) <= tolerance
            && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
    }
    static int pixelsNear(const QImage& picture, const QColor& colour, int tolerance)
    {
        int found = 0;
        for (int y = 0; y < picture.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                found += near(line[x], colour, tolerance);
        }
        return found;
    }

private:
    struct Run {
        std::unique_ptr<QProcess> process;
        QString log;
    };
    QProcess* startRun(const ProgramLaunch& launch, bool becomesCurrent)
    {
        Run run;
        run.process = std::make_unique<QProcess>();
        run.process->setProcessEnvironment(environment(launch));
        run.process->setProcessChannelMode(QProcess::SeparateChannels);
        if (launch.childSetup)
            run.process->setChildProcessModifier(launch.childSetup);
        run.process->start(launch.program, launch.arguments);
        EXPECT_TRUE(run.process->waitForStarted(10000)) << launch.program.toStdString();
        m_runs.push_back(std::move(run));
        if (becomesCurrent)
            m_current = m_runs.back().process.get();
        return m_runs.back().process.get();
    }
    Run* find(QProcess* process)
    {
        process = process ? process : m_current;
        for (Run& run : m_runs)
            if (run.process.get() == process)
                return &run;
        return nullptr;
    }

    PrivateXServer m_x;
    TempDir m_home;
    bool m_ready = false;
    std::vector<Run> m_runs;
    QProcess* m_current = nullptr;
    std::vector<std::unique_ptr<QProcess>> m_helpers;
};

} // namespace velmo::test
