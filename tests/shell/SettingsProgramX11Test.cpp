// The built program's settings driven as a user does it, on a private X server with a real window manager
// (openbox): the hot key brings the shelf, Ctrl+, opens the settings, a click on the Shelf section's switch turns
// direct paste on, the Shortcuts section records a new hot key from the keyboard, and the new key then brings the
// shelf whose Return pastes into the line edit in front. The sections and the keycap are clicked where the
// accessibility tree (AT-SPI) says they are, whatever the fonts make of the layout.
#include "AtSpiReader.h"
#include "app/prefs/ShortcutAction.h"
#include "support/ProgramTest.h"
#include "support/RequiredTool.h"

#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using namespace velmo;
using namespace velmo::test;

namespace {

class SettingsProgramX11Test : public ProgramTest {
protected:
    SettingsProgramX11Test()
        : ProgramTest(WindowManager::openbox)
    {
    }

    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        VELMO_REQUIRE_TOOL(AtSpiReader::launchBus([this](const QString& launcher, const QStringList& args) {
            return program.startHelper(launcher, args);
        }),
            "the desktop's accessibility bus (at-spi2-core)");
        m_tree.emplace();
    }

    // Clicks at a point of a window, given in the window's own coordinates.
    bool clickIn(const QString& window, int px, int py)
    {
        return program.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(px),
                   QString::number(py) })
            && program.xdotool({ QStringLiteral("click"), QStringLiteral("1") });
    }
    // Clicks the middle of a control found by its accessible name and waits until the answer has been drawn.
    bool clickControlAndWait(const QString& name)
    {
        const QRect control = controlOnScreen(name);
        if (control.isEmpty()) {
            ADD_FAILURE() << "no control \"" << name.toStdString()
                          << "\" is showing; the tree holds: " << treeText().toStdString();
            return false;
        }
        const QImage before = program.screen();
        return program.xdotool({ QStringLiteral("mousemove"), QString::number(control.center().x()),
                   QString::number(control.center().y()), QStringLiteral("click"), QStringLiteral("1") })
            && program.waitForScreenChange(before);
    }
    // The program's accessible objects as "role:name" words, to say what a search missed.
    QString treeText()
    {
        const AtSpiReader& tree = *m_tree;
        const std::optional<AtSpiReader::Node> app = tree.applicationOf(program.current()->processId(), 1000);
        if (!app)
            return QStringLiteral("(the program is not in the tree)");
        QStringList words;
        for (const AtSpiReader::Node& node : tree.findAll(*app, [](const AtSpiReader::Node&) { return true; }))
            words.append(QStringLiteral("%1:%2").arg(tree.role(node)).arg(tree.name(node)));
        return words.join(u' ');
    }
    // Where the showing button named `name` is on the screen, as the program tells assistive technology.
    QRect controlOnScreen(const QString& name)
    {
        const AtSpiReader& tree = *m_tree;
        const std::optional<AtSpiReader::Node> app = tree.applicationOf(program.current()->processId());
        if (!app)
            return {};
        // Within the settings window: the shelf has buttons of the same names.
        const std::optional<AtSpiReader::Node> window = tree.find(
            *app, [&](const AtSpiReader::Node& node) { return tree.name(node) == QStringLiteral("Velmo Settings"); },
            2);
        if (!window)
            return {};
        const std::optional<AtSpiReader::Node> control = tree.find(*window, [&](const AtSpiReader::Node& node) {
            const uint role = tree.role(node);
            return (role == AtSpiReader::rolePushButton || role == AtSpiReader::roleRadioButton
                       || role == AtSpiReader::roleToggleButton)
                && tree.name(node) == name && tree.hasState(node, AtSpiReader::stateShowing);
        });
        return control ? tree.extents(*control) : QRect();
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

    // Read once the accessibility bus runs.
    std::optional<AtSpiReader> m_tree;
};

TEST_F(SettingsProgramX11Test, ANewHotKeyRecordedInTheSettingsOpensTheShelfWhoseReturnPastes)
{
    program.usualSettings();
    program.keepLook(QStringLiteral("light"));
    // The program joins the accessibility tree whether or not a screen reader runs.
    ASSERT_TRUE(program.launch(ProgramLaunch()
                                   .with({ QStringLiteral("--login") })
                                   .set(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"))));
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

    // Direct paste is off; the Shelf row of the sidebar, the page scrolled to its end, and a click on its last
    // switch turns it on.
    EXPECT_FALSE(JsonSettingsStore(program.configFolder()).boolValue(QStringLiteral("directPaste")).value_or(false));
    ASSERT_TRUE(clickControlAndWait(QStringLiteral("Shelf"))) << "the Shelf page did not show";
    const QSize window = program.frame(settings).size();
    ASSERT_TRUE(program.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), settings,
        QString::number(window.width() * 3 / 5), QString::number(window.height() / 2) }));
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

    // The Shortcuts row of the sidebar, then the keycap of the hot key, then the new keys.
    ASSERT_TRUE(clickControlAndWait(QStringLiteral("Shortcuts"))) << "the Shortcuts page did not show";
    program.grabScreen(QStringLiteral("settings-shortcuts.png"));
    ASSERT_TRUE(
        clickControlAndWait(QStringLiteral("Change %1 shortcut").arg(ShortcutActions::title(ShortcutAction::open))))
        << "the keycap did not start recording";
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
