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

// What a new user did for an hour, unattended: copies in another program, the hot key, a search typed into the
// open field whose one card Return pastes into the program in front, and Delete on a card, confirmed with
// Return, which takes the item out of the history. The home has no Desktop folder.
TEST_F(ShelfPasteProgramX11Test, AUsersJourneySearchPasteAndDelete)
{
    {
        JsonSettingsStore settings(configFolder());
        settings.setValue(QStringLiteral("captureEnabled"), true);
        settings.setValue(QStringLiteral("directPaste"), true);
        settings.setValue(QStringLiteral("onboardingVersion"), 1.0);
    }
    ASSERT_FALSE(QDir(home.filePath(QStringLiteral("Desktop"))).exists());
    velmo.setProcessEnvironment(environment());
    velmo.start(programPath(), { QStringLiteral("--login") });
    ASSERT_TRUE(velmo.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(QLatin1String("launched; hot key live")); }, 20000))
        << log().toStdString();

    const auto previews = [&] { return historyRows(historyFile(), "SELECT preview FROM clips ORDER BY copied DESC"); };
    const QString fib = QStringLiteral("def fib(n): return n if n < 2 else fib(n - 1) + fib(n - 2)");
    for (const QString& text : { QStringLiteral("a plain note"), fib, QStringLiteral("another note") }) {
        ASSERT_TRUE(x.copy(text));
        ASSERT_TRUE(QTest::qWaitFor([&] { return previews().value(0) == text; }, 15000))
            << previews().join(QLatin1Char('|')).toStdString();
    }

    PrivateXServer::LineEdit* edit = x.startLineEdit(lineEditHelperPath());
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), edit->window }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindow() == edit->window; }, 10000));
    const auto showShelf = [&] {
        EXPECT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("alt+shift+space") }));
        return QTest::qWaitFor(
            [&] {
                const QString shelf = shelfWindow();
                return !shelf.isEmpty() && activeWindow() == shelf;
            },
            15000);
    };

    // A search typed on the open shelf leaves the one card that holds it; Return pastes it.
    ASSERT_TRUE(showShelf()) << log().toStdString();
    ASSERT_TRUE(
        xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("fib") }));
    QTest::qWait(800);
    grabScreen(QStringLiteral("journey-search.png"));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    EXPECT_TRUE(edit->waitForText(fib)) << "the line edit holds \"" << edit->text.toStdString() << "\"";
    EXPECT_TRUE(QTest::qWaitFor([&] { return shelfWindow().isEmpty(); }, 10000)) << "the shelf hid";

    // Delete asks about the focused card (the newest) and Return confirms: the item leaves the history.
    const QStringList before = previews();
    ASSERT_TRUE(showShelf()) << log().toStdString();
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Delete") }));
    QTest::qWait(600);
    grabScreen(QStringLiteral("journey-delete.png"));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return previews().size() == before.size() - 1; }, 10000))
        << previews().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(previews().contains(before.value(0)));
}

} // namespace
