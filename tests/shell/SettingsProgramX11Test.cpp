// The built program's settings driven as a user does it, on a private X server with a real window manager
// (openbox): the hot key brings the shelf, Ctrl+, opens the settings, a click on the Shelf section's switch turns
// direct paste on, the Shortcuts section records a new hot key from the keyboard, and the new key then brings the
// shelf whose Return pastes into the line edit in front.
#include "ProgramHome.h"
#include "platform/x11/JsonSettingsStore.h"
#include "support/PrivateXServer.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

class SettingsProgramX11Test : public ::testing::Test {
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
    QString output(const QStringList& args) { return x.output(QStringLiteral("xdotool"), args); }
    bool xdotool(const QStringList& args) { return x.run(QStringLiteral("xdotool"), args); }
    QString activeWindow() { return output({ QStringLiteral("getactivewindow") }); }
    QString visibleWindow(const QString& name)
    {
        return output({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name })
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
    // Clicks at a point of a window, given in the window's own coordinates.
    bool clickIn(const QString& window, int px, int py)
    {
        return xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(px),
                   QString::number(py) })
            && xdotool({ QStringLiteral("click"), QStringLiteral("1") });
    }
    // Where a window's top left corner is on the screen: the pointer is put there and asked where it is.
    QPoint windowOrigin(const QString& window)
    {
        if (!xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("0"),
                QStringLiteral("0") }))
            return {};
        const QString where = output({ QStringLiteral("getmouselocation"), QStringLiteral("--shell") });
        const auto value = [&](const char* key) {
            return QRegularExpression(
                QStringLiteral("^%1=(\\d+)$").arg(QLatin1String(key)), QRegularExpression::MultilineOption)
                .match(where)
                .captured(1)
                .toInt();
        };
        return { value("X"), value("Y") };
    }
    QSize windowSize(const QString& window)
    {
        const QString geometry = output({ QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window });
        const auto value = [&](const char* key) {
            return QRegularExpression(
                QStringLiteral("^%1=(\\d+)$").arg(QLatin1String(key)), QRegularExpression::MultilineOption)
                .match(geometry)
                .captured(1)
                .toInt();
        };
        return { value("WIDTH"), value("HEIGHT") };
    }
    // The centre of the lowest switch track in the window, in the window's coordinates, found on a picture of
    // the screen: a run of the off track's colour 30 to 40 wide in the right part of the page. None when
    // there is none.
    std::optional<QPoint> lowestSwitch(const QString& window, const QString& pictureName)
    {
        const QPoint origin = windowOrigin(window);
        const QSize size = windowSize(window);
        grabScreen(pictureName);
        const QImage screen(QStringLiteral(VELMO_BINARY_DIR "/screenshots/") + pictureName);
        if (screen.isNull() || size.isEmpty())
            return std::nullopt;
        const auto track = [](QRgb c) {
            // The light look's off track (the strong wash over the white card).
            return std::abs(qRed(c) - 233) <= 6 && std::abs(qGreen(c) - 235) <= 6 && std::abs(qBlue(c) - 241) <= 6;
        };
        for (int row = size.height() - 1; row >= 0; --row) {
            int run = 0;
            for (int column = size.width() / 2; column < size.width(); ++column) {
                const QPoint at = origin + QPoint(column, row);
                if (screen.rect().contains(at) && track(screen.pixel(at))) {
                    ++run;
                    continue;
                }
                if (run >= 14 && run <= 40)
                    // The knob sits at the left end of an off track: the run is the track's right part.
                    return QPoint(column - run / 2, row - 9);
                run = 0;
            }
        }
        return std::nullopt;
    }
    bool hotKeyBringsTheShelf(const QString& keys)
    {
        if (!xdotool({ QStringLiteral("key"), keys }))
            return false;
        return QTest::qWaitFor(
            [&] {
                const QString shelf = visibleWindow(QStringLiteral("Clipboard History"));
                return !shelf.isEmpty() && activeWindow() == shelf;
            },
            15000);
    }

    PrivateXServer x;
    TempDir home;
    QProcess wm;
    QProcess velmo;
    QString m_log;
};

TEST_F(SettingsProgramX11Test, ANewHotKeyRecordedInTheSettingsOpensTheShelfWhoseReturnPastes)
{
    {
        JsonSettingsStore settings(configFolder());
        settings.setValue(QStringLiteral("captureEnabled"), true);
        settings.setValue(QStringLiteral("onboardingVersion"), 1.0);
        settings.setValue(QStringLiteral("appearance"), QStringLiteral("light"));
        settings.setValue(QStringLiteral("nightGlassIntroduced"), true);
        settings.setValue(QStringLiteral("midnightDesignVersion"), 2.0);
    }
    velmo.setProcessEnvironment(programEnvironment(x.environment(), home));
    velmo.start(programPath(), { QStringLiteral("--login") });
    ASSERT_TRUE(velmo.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(QLatin1String("launched; hot key live")); }, 20000))
        << log().toStdString();
    const QString text = QStringLiteral("pasted through the new hot key");
    ASSERT_TRUE(x.copy(text));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return historyRows(historyFile(), "SELECT preview FROM clips ORDER BY copied DESC").value(0) == text; },
        15000));

    // The shelf, then Ctrl+, in it: the settings window.
    ASSERT_TRUE(hotKeyBringsTheShelf(QStringLiteral("alt+shift+space"))) << log().toStdString();
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+comma") }));
    QString settings;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settings = visibleWindow(QStringLiteral("Velmo Settings"));
            return !settings.isEmpty() && activeWindow() == settings;
        },
        15000))
        << log().toStdString();

    // Direct paste is off; the Shelf row of the sidebar (the third), the page scrolled to its end, and a click on
    // its last switch turns it on.
    EXPECT_FALSE(JsonSettingsStore(configFolder()).boolValue(QStringLiteral("directPaste")).value_or(false));
    ASSERT_TRUE(clickIn(settings, 100, 90 + 2 * 36 + 17));
    QTest::qWait(600);
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), settings, QStringLiteral("480"),
        QStringLiteral("300") }));
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(xdotool({ QStringLiteral("click"), QStringLiteral("5") }));
    QTest::qWait(600);
    // The page's only switch, looked for until the scrolled page is drawn (a loaded machine draws late).
    std::optional<QPoint> directPaste;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            directPaste = lowestSwitch(settings, QStringLiteral("settings-shelf-end.png"));
            return directPaste.has_value();
        },
        15000))
        << "no switch on the Shelf page's end";
    ASSERT_TRUE(clickIn(settings, directPaste->x(), directPaste->y()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return JsonSettingsStore(configFolder()).boolValue(QStringLiteral("directPaste")).value_or(false); },
        10000))
        << "the click at " << directPaste->x() << "," << directPaste->y() << " did not turn direct paste on";
    QTest::qWait(300);
    grabScreen(QStringLiteral("settings-shelf-direct-paste.png"));

    // The Shortcuts row of the sidebar (the eighth), then the keycap of the hot key, then the new keys.
    ASSERT_TRUE(clickIn(settings, 100, 90 + 7 * 36 + 17));
    QTest::qWait(600);
    grabScreen(QStringLiteral("settings-shortcuts.png"));
    ASSERT_TRUE(clickIn(settings, 780 - 30 - 16 - 44, 140));
    QTest::qWait(300);
    grabScreen(QStringLiteral("settings-recording.png"));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+k") }));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return JsonSettingsStore(configFolder())
                .dataValue(QStringLiteral("keyboardShortcuts.v1"))
                .value_or(QByteArray())
                .contains("\"open\":{\"key\":\"K\"");
        },
        10000))
        << JsonSettingsStore(configFolder())
               .dataValue(QStringLiteral("keyboardShortcuts.v1"))
               .value_or(QByteArray())
               .toStdString();
    grabScreen(QStringLiteral("settings-recorded.png"));

    // Another program's line edit in front; the old key is let go, the new one brings the shelf.
    PrivateXServer::LineEdit* edit = x.startLineEdit(lineEditHelperPath());
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), edit->window }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindow() == edit->window; }, 10000));
    // The old key is free again: the line edit types its space.
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("alt+shift+space") }));
    EXPECT_TRUE(edit->waitForText(QStringLiteral(" "))) << "the line edit holds \"" << edit->text.toStdString() << "\"";
    EXPECT_TRUE(visibleWindow(QStringLiteral("Clipboard History")).isEmpty());
    ASSERT_TRUE(hotKeyBringsTheShelf(QStringLiteral("ctrl+alt+k"))) << log().toStdString();
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    EXPECT_TRUE(edit->waitForText(QStringLiteral(" ") + text))
        << "the line edit holds \"" << edit->text.toStdString() << "\"\n"
        << log().toStdString();
}

} // namespace
