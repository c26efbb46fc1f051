// The built program's settings driven as a user does it, on a private X server with a real window manager
// (openbox): the hot key brings the shelf, Ctrl+, opens the settings, a click on the Shelf section's switch turns
// direct paste on, the Shortcuts section records a new hot key from the keyboard, and the new key then brings the
// shelf whose Return pastes into the line edit in front.
#include "support/ProgramTest.h"

#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

class SettingsProgramX11Test : public ProgramTest {
protected:
    SettingsProgramX11Test()
        : ProgramTest(WindowManager::openbox)
    {
    }

    // Clicks at a point of a window, given in the window's own coordinates.
    bool clickIn(const QString& window, int px, int py)
    {
        return program.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(px),
                   QString::number(py) })
            && program.xdotool({ QStringLiteral("click"), QStringLiteral("1") });
    }
    // Clicks in a window and waits until the answer has been drawn.
    bool clickInAndWait(const QString& window, int px, int py)
    {
        const QImage before = program.screen();
        return clickIn(window, px, py) && program.waitForScreenChange(before);
    }
    // Where a window's top left corner is on the screen: the pointer is put there and asked where it is.
    QPoint windowOrigin(const QString& window)
    {
        if (!program.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("0"),
                QStringLiteral("0") }))
            return {};
        const QString where = program.xdotoolOutput({ QStringLiteral("getmouselocation"), QStringLiteral("--shell") });
        const auto value = [&](const char* key) {
            return QRegularExpression(
                QStringLiteral("^%1=(\\d+)$").arg(QLatin1String(key)), QRegularExpression::MultilineOption)
                .match(where)
                .captured(1)
                .toInt();
        };
        return { value("X"), value("Y") };
    }
    // The centre of the lowest switch track in the window, in the window's coordinates, found on a picture of
    // the screen: a run of the off track's colour 30 to 40 wide in the right part of the page. None when
    // there is none.
    std::optional<QPoint> lowestSwitch(const QString& window, const QString& pictureName)
    {
        const QPoint origin = windowOrigin(window);
        const QSize size = program.frame(window).size();
        const QImage screen = program.grabScreen(pictureName);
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
    QByteArray shortcuts()
    {
        return JsonSettingsStore(program.configFolder())
            .dataValue(QStringLiteral("keyboardShortcuts.v1"))
            .value_or(QByteArray());
    }
};

TEST_F(SettingsProgramX11Test, ANewHotKeyRecordedInTheSettingsOpensTheShelfWhoseReturnPastes)
{
    program.usualSettings();
    program.keepLook(QStringLiteral("light"));
    ASSERT_TRUE(program.launch({ QStringLiteral("--login") }));
    const QString text = QStringLiteral("pasted through the new hot key");
    ASSERT_TRUE(program.copyAndWait(text));

    // The shelf, then Ctrl+, in it: the settings window.
    ASSERT_TRUE(program.showShelf());
    ASSERT_TRUE(program.key(QStringLiteral("ctrl+comma")));
    QString settings;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settings = program.visibleWindow(QStringLiteral("Velmo Settings"));
            return !settings.isEmpty() && program.activeWindow() == settings;
        },
        15000))
        << program.logText();
    ASSERT_TRUE(program.waitForStillScreen());

    // Direct paste is off; the Shelf row of the sidebar (the third), the page scrolled to its end, and a click on
    // its last switch turns it on.
    EXPECT_FALSE(JsonSettingsStore(program.configFolder()).boolValue(QStringLiteral("directPaste")).value_or(false));
    ASSERT_TRUE(clickInAndWait(settings, 100, 90 + 2 * 36 + 17)) << "the Shelf page did not show";
    ASSERT_TRUE(program.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), settings,
        QStringLiteral("480"), QStringLiteral("300") }));
    const QImage unscrolled = program.screen();
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(program.xdotool({ QStringLiteral("click"), QStringLiteral("5") }));
    ASSERT_TRUE(program.waitForScreenChange(unscrolled)) << "the page did not scroll";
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
        [&] {
            return JsonSettingsStore(program.configFolder()).boolValue(QStringLiteral("directPaste")).value_or(false);
        },
        10000))
        << "the click at " << directPaste->x() << "," << directPaste->y() << " did not turn direct paste on";
    ASSERT_TRUE(program.waitForStillScreen());
    program.grabScreen(QStringLiteral("settings-shelf-direct-paste.png"));

    // The Shortcuts row of the sidebar (the eighth), then the keycap of the hot key, then the new keys.
    ASSERT_TRUE(clickInAndWait(settings, 100, 90 + 7 * 36 + 17)) << "the Shortcuts page did not show";
    program.grabScreen(QStringLiteral("settings-shortcuts.png"));
    ASSERT_TRUE(clickInAndWait(settings, 780 - 30 - 16 - 44, 140)) << "the keycap did not start recording";
    program.grabScreen(QStringLiteral("settings-recording.png"));
    ASSERT_TRUE(program.key(QStringLiteral("ctrl+alt+k")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shortcuts().contains("\"open\":{\"key\":\"K\""); }, 10000))
        << shortcuts().toStdString();
    program.grabScreen(QStringLiteral("settings-recorded.png"));

    // Another program's line edit in front; the old key is let go, the new one brings the shelf.
    PrivateXServer::LineEdit* edit = program.x().startLineEdit(lineEditHelperPath());
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(program.xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), edit->window }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.activeWindow() == edit->window; }, 10000));
    // The old key is free again: the line edit types its space.
    ASSERT_TRUE(program.key(QStringLiteral("alt+shift+space")));
    EXPECT_TRUE(edit->waitForText(QStringLiteral(" "))) << "the line edit holds \"" << edit->text.toStdString() << "\"";
    EXPECT_TRUE(program.shelfWindow().isEmpty());
    ASSERT_TRUE(program.showShelf(QStringLiteral("ctrl+alt+k")));
    ASSERT_TRUE(program.key(QStringLiteral("Return")));
    EXPECT_TRUE(edit->waitForText(QStringLiteral(" ") + text))
        << "the line edit holds \"" << edit->text.toStdString() << "\"\n"
        << program.logText();
}

} // namespace
