// The built program driven from the keyboard alone, as a user does it: another program's line edit is in
// front, the hot key brings the shelf, the arrow keys walk to the third card and Return pastes it into the
// line edit. A private X server with a real window manager (openbox); copies come from xclip.
#include "platform/x11/JsonSettingsStore.h"
#include "support/PrivateXServer.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace velmo;
using namespace velmo::test;

namespace {

const QString programPath = QStringLiteral(VELMO_BINARY_DIR "/bin/velmo");
const QString lineEditPath = QStringLiteral(VELMO_BINARY_DIR "/tests/platform/x11/velmo_lineedit_helper");
const QString grabberPath = QStringLiteral(VELMO_BINARY_DIR "/tests/shell/velmo_screen_grabber");

// The previews of the history, most recently copied first, read as another process would.
QStringList previews(const QString& file)
{
    QStringList out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT preview FROM clips ORDER BY copied DESC", -1, &statement, nullptr)
        == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
}

class ShelfPasteProgramX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            GTEST_SKIP() << "openbox is not installed";
        ASSERT_TRUE(x.isValid());
        for (const char* sub : { "config", "data", "cache", "runtime", "tmp" })
            ASSERT_TRUE(QDir().mkpath(home.filePath(QString::fromLatin1(sub))));
        ::chmod(QFile::encodeName(home.filePath(QStringLiteral("runtime"))).constData(), 0700);
        wm.setProcessEnvironment(x.environment());
        wm.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
        ASSERT_TRUE(wm.waitForStarted(10000));
        // The window manager is up once it owns the screen's manager selection.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !output(
                    QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") })
                            .contains(QLatin1String("not found"));
            },
            10000));
    }
    void TearDown() override
    {
        for (QProcess* p : { &velmo, &wm }) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(10000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
        }
    }

    QString configFolder() const { return home.filePath(QStringLiteral("config/Velmo")); }
    QString historyFile() const { return home.filePath(QStringLiteral("data/Velmo/history.sqlite")); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = x.environment();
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
    QString output(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(x.environment());
        p.start(program, args);
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    bool xdotool(const QStringList& args) { return x.run(QStringLiteral("xdotool"), args); }
    QString activeWindow() { return output(QStringLiteral("xdotool"), { QStringLiteral("getactivewindow") }); }
    // The shown shelf's window id; empty while none shows.
    QString shelfWindow()
    {
        return output(QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("Clipboard History") })
            .section(QLatin1Char('\n'), 0, 0);
    }
    QString log()
    {
        m_log += QString::fromUtf8(velmo.readAllStandardError());
        return m_log;
    }
    void grabScreen(const QString& name)
    {
        QDir().mkpath(QStringLiteral(VELMO_BINARY_DIR "/screenshots"));
        x.run(grabberPath, { QStringLiteral(VELMO_BINARY_DIR "/screenshots/") + name });
    }

    PrivateXServer x;
    TempDir home;
    QProcess wm;
    QProcess velmo;
    QString m_log;
};

TEST_F(ShelfPasteProgramX11Test, HotKeyArrowsAndReturnPasteTheThirdCardIntoTheProgramInFront)
{
    {
        JsonSettingsStore settings(configFolder());
        settings.setValue(QStringLiteral("captureEnabled"), true);
        settings.setValue(QStringLiteral("directPaste"), true);
        settings.setValue(QStringLiteral("onboardingVersion"), 1.0); // the guide was seen
    }
    velmo.setProcessEnvironment(environment());
    velmo.start(programPath, { QStringLiteral("--login") }); // only the status item until the hot key
    ASSERT_TRUE(velmo.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(QLatin1String("launched; hot key live")); }, 20000))
        << log().toStdString();

    // Four copies in another program, each taken into the history before the next.
    const QStringList texts { QStringLiteral("first copy"), QStringLiteral("second copy"), QStringLiteral("third copy"),
        QStringLiteral("fourth copy") };
    for (const QString& text : texts) {
        ASSERT_TRUE(x.copy(text));
        ASSERT_TRUE(QTest::qWaitFor([&] { return previews(historyFile()).value(0) == text; }, 15000))
            << previews(historyFile()).join(QLatin1Char('|')).toStdString();
    }
    // The shelf shows the most recent first: its third card is the second copy.
    ASSERT_EQ(previews(historyFile()).value(2), QStringLiteral("second copy"));

    // The line edit of another program is in front and has the keyboard.
    PrivateXServer::LineEdit* edit = x.startLineEdit(lineEditPath);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), edit->window }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindow() == edit->window; }, 10000));
    ASSERT_TRUE(edit->text.isEmpty());

    // The hot key brings the shelf, which takes the keyboard.
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("alt+shift+space") }));
    QString shelf;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            shelf = shelfWindow();
            return !shelf.isEmpty() && activeWindow() == shelf;
        },
        15000))
        << "shelf " << shelf.toStdString() << ", active " << activeWindow().toStdString() << "\n"
        << log().toStdString();
    grabScreen(QStringLiteral("keys-shelf-open.png"));

    // Along the bottom edge: Right twice reaches the third card, Return pastes it.
    for (const char* key : { "Right", "Right", "Return" })
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QString::fromLatin1(key) }));

    EXPECT_TRUE(edit->waitForText(QStringLiteral("second copy")))
        << "the line edit holds \"" << edit->text.toStdString() << "\"\n"
        << log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shelfWindow().isEmpty(); }, 10000)) << "the shelf hid";
    EXPECT_EQ(activeWindow(), edit->window) << "the keyboard went back to the line edit";
    grabScreen(QStringLiteral("keys-pasted.png"));
}

} // namespace
