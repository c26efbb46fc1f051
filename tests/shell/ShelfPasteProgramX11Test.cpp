// The built program driven from the keyboard alone, as a user does it: another program's line edit is in
// front, the hot key brings the shelf, the arrow keys walk to the third card and Return pastes it into the
// line edit. A private X server with a real window manager (openbox); copies come from xclip.
#include "ProgramHome.h"
#include "platform/x11/JsonSettingsStore.h"
#include "support/PrivateXServer.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

class ShelfPasteProgramX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            GTEST_SKIP() << "openbox is not installed";
        ASSERT_TRUE(x.isValid());
        ASSERT_TRUE(makeProgramHome(home));
        ASSERT_TRUE(startWindowManager(x, wm));
    }
    void TearDown() override { endProcesses({ &velmo, &wm }); }

    QString configFolder() const { return home.filePath(QStringLiteral("config/Velmo")); }
    QString historyFile() const { return home.filePath(QStringLiteral("data/Velmo/history.sqlite")); }

    QProcessEnvironment environment() const { return programEnvironment(x.environment(), home); }
    QString output(const QString& program, const QStringList& args) { return x.output(program, args); }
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
        x.run(screenGrabberPath(), { QStringLiteral(VELMO_BINARY_DIR "/screenshots/") + name });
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
    velmo.start(programPath(), { QStringLiteral("--login") }); // only the status item until the hot key
    ASSERT_TRUE(velmo.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(QLatin1String("launched; hot key live")); }, 20000))
        << log().toStdString();

    // Four copies in another program, each taken into the history before the next.
    const QStringList texts { QStringLiteral("first copy"), QStringLiteral("second copy"), QStringLiteral("third copy"),
        QStringLiteral("fourth copy") };
    for (const QString& text : texts) {
        ASSERT_TRUE(x.copy(text));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return historyRows(historyFile(), "SELECT preview FROM clips ORDER BY copied DESC").value(0) == text;
            },
            15000))
            << historyRows(historyFile(), "SELECT preview FROM clips ORDER BY copied DESC")
                   .join(QLatin1Char('|'))
                   .toStdString();
    }
    // The shelf shows the most recent first: its third card is the second copy.
    ASSERT_EQ(historyRows(historyFile(), "SELECT preview FROM clips ORDER BY copied DESC").value(2),
        QStringLiteral("second copy"));

    // The line edit of another program is in front and has the keyboard.
    PrivateXServer::LineEdit* edit = x.startLineEdit(lineEditHelperPath());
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
