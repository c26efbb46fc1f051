// The built program under openbox, read and driven from outside as assistive technology does (AT-SPI on the
// session bus): the shelf header's "+" makes a pinboard whose tab the shelf then shows selected, and the demo
// build's menu, opened from its icon in a real tray (trayer), offers "Meet Velmo", which opens the mascot studio.
// The menu is a popover that never takes the keyboard, so it is read and pressed through AT-SPI, not typed at.
#include "AccessibleProgramTest.h"
#include "support/RequiredTool.h"

#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

    class BoardsAndMenuProgramX11Test : public AccessibleProgramTest {
    protected:
        void SetUp() override
        {
            VELMO_REQUIRE_TOOL(ProgramUnderTest::installed(QStringLiteral("trayer")), "trayer");
            AccessibleProgramTest::SetUp();
        }

        void launch(const QStringList& arguments)
        {
            // The program joins the accessibility tree whether or not a screen reader runs.
            ASSERT_TRUE(
                program.launch(ProgramLaunch()
                                   .with(arguments)
                                   .logging(QStringLiteral("app.velmo.shelf.tabs.debug"))
                                   .set(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"))));
        }
        QString log() { return program.log(); }
        // The program in the accessibility tree: the application that this test's program process serves.
        std::optional<AtSpiReader::Node> programNode(const AtSpiReader& tree)
        {
            return tree.applicationOf(program.current()->processId());
        }
        // A control that is pressed: a push button, a tab or a menu's row.
        static bool pressable(uint role)
        {
            return role == AtSpiReader::rolePushButton || role == AtSpiReader::rolePageTab
                || role == AtSpiReader::roleMenuItem;
        }
        std::optional<AtSpiReader::Node> button(
            const AtSpiReader& tree, const AtSpiReader::Node& root, const QString& name)
        {
            return tree.find(root,
                [&](const AtSpiReader::Node& node) { return pressable(tree.role(node)) && tree.name(node) == name; });
        }
        QStringList buttonNames(const AtSpiReader& tree, const AtSpiReader::Node& root)
        {
            QStringList names;
            for (const AtSpiReader::Node& node :
                tree.findAll(root, [&](const AtSpiReader::Node& n) { return pressable(tree.role(n)); }))
                names.append(tree.name(node));
            return names;
        }
    };

    TEST_F(BoardsAndMenuProgramX11Test, PlusMakesAPinboardAndSelectsItsTab)
    {
        ASSERT_NO_FATAL_FAILURE(launch({ QStringLiteral("--login") }));
        ASSERT_TRUE(program.secondLaunch());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return log().contains(QLatin1String("launch shows the shelf"))
                    || log().contains(QLatin1String("asked to show the shelf"));
            },
            15000))
            << program.logText();

        AtSpiReader tree;
        ASSERT_TRUE(tree.isConnected()) << "no accessibility bus on this session";
        const std::optional<AtSpiReader::Node> app = programNode(tree);
        ASSERT_TRUE(app) << "the program never joined the accessibility tree";
        std::optional<AtSpiReader::Node> plus;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (plus = button(tree, *app, QStringLiteral("New pinboard"))).has_value(); }, 10000));
        const qsizetype selectedBefore = log().count(QLatin1String("(pinboard)"));
        ASSERT_TRUE(tree.press(*plus));

        // The editor opens above "+" with the keyboard in its name field (the shelf forwards its keys there).
        std::optional<AtSpiReader::Node> create;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (create = button(tree, *app, QStringLiteral("Create"))).has_value(); }, 10000));
        ASSERT_TRUE(program.xdotool({ QStringLiteral("type"), QStringLiteral("Trips") }));
        const std::optional<AtSpiReader::Node> field = tree.find(
            *app, [&](const AtSpiReader::Node& node) { return tree.name(node) == QLatin1String("Pinboard name"); });
        ASSERT_TRUE(field);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree.text(*field) == QLatin1String("Trips"); }, 10000))
            << tree.text(*field).toStdString();
        ASSERT_TRUE(tree.press(*create));

        // The new tab is in the strip, and the shelf shows it selected: the last tab, a pinboard, a tab that is
        // selected to assistive technology too.
        std::optional<AtSpiReader::Node> tab;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (tab = button(tree, *app, QStringLiteral("Pinboard Trips"))).has_value(); }, 10000))
            << buttonNames(tree, *app).join(QStringLiteral(", ")).toStdString() << "\n"
            << program.logText();
        ASSERT_TRUE(QTest::qWaitFor([&] { return log().count(QLatin1String("(pinboard)")) > selectedBefore; }, 10000))
            << program.logText();
        const QRegularExpressionMatch selected
            = QRegularExpression(QStringLiteral("selected tab (\\d+) of (\\d+) \\(pinboard\\)"))
                  .globalMatch(log())
                  .next();
        ASSERT_TRUE(selected.hasMatch());
        EXPECT_EQ(selected.captured(1), selected.captured(2)) << "the new pinboard's tab comes last";
        EXPECT_EQ(tree.role(*tab), AtSpiReader::rolePageTab);
        EXPECT_TRUE(QTest::qWaitFor([&] { return tree.hasState(*tab, AtSpiReader::stateSelected); }, 10000));
        program.grabScreen(QStringLiteral("program-new-pinboard.png"));
    }

    TEST_F(BoardsAndMenuProgramX11Test, TheDemoMenuFromTheTrayOffersMeetVelmo)
    {
        // A tray along the top of the screen, as a desktop panel gives one.
        ASSERT_TRUE(program.startHelper(QStringLiteral("trayer"),
            { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
                QStringLiteral("24"), QStringLiteral("--SetDockType"), QStringLiteral("true") }));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return program.xdotool(
                    { QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer") });
            },
            10000));
        ASSERT_NO_FATAL_FAILURE(launch({ QStringLiteral("--demo"), QStringLiteral("--login") }));

        // The icon docks into the tray; a click on it opens the menu below it.
        QString trayWindow;
        QRect icon;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                trayWindow = program
                                 .xdotoolOutput({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--class"), QStringLiteral("trayer") })
                                 .section(QLatin1Char('\n'), 0, 0);
                if (trayWindow.isEmpty())
                    return false;
                icon = program.frame(trayWindow);
                return icon.width() >= 16; // the icon has docked
            },
            15000))
            << program.logText();
        ASSERT_TRUE(program.xdotool({ QStringLiteral("mousemove"), QString::number(icon.center().x()),
            QString::number(icon.center().y()), QStringLiteral("click"), QStringLiteral("1") }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(QLatin1String("menu shown:")); }, 10000))
            << program.logText();
        ASSERT_TRUE(program.waitForStillScreen());
        program.grabScreen(QStringLiteral("program-demo-menu.png"));
        const QString shown = log().section(QStringLiteral("menu shown:"), 1).section(QLatin1Char('\n'), 0, 0);
        EXPECT_TRUE(shown.contains(QLatin1String("Meet Velmo"))) << shown.toStdString();

        // Pressed as assistive technology presses it, the row opens the mascot studio's window.
        AtSpiReader tree;
        ASSERT_TRUE(tree.isConnected()) << "no accessibility bus on this session";
        const std::optional<AtSpiReader::Node> app = programNode(tree);
        ASSERT_TRUE(app) << "the program never joined the accessibility tree";
        std::optional<AtSpiReader::Node> meet;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (meet = button(tree, *app, QStringLiteral("Meet Velmo"))).has_value(); }, 10000));
        ASSERT_TRUE(tree.press(*meet));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !program.visibleWindow(QStringLiteral("^Meet Velmo$")).isEmpty(); }, 10000));
    }

} // namespace
} // namespace velmo::test
