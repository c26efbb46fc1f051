// The built program under openbox, read and driven from outside as assistive technology does (AT-SPI on the
// session bus): the shelf header's "+" makes a pinboard whose tab the shelf then shows selected, and the demo
// build's menu, opened from its icon in a real tray (trayer), offers "Meet Velmo", which opens the mascot studio.
// The menu is a popover that never takes the keyboard, so it is read and pressed through AT-SPI, not typed at.
#include "AtSpiReader.h"
#include "ProgramHome.h"
#include "platform/x11/JsonSettingsStore.h"
#include "support/PrivateXServer.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

    class BoardsAndMenuProgramX11Test : public ::testing::Test {
    protected:
        void SetUp() override
        {
            for (const char* tool : { "openbox", "trayer" })
                if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                    GTEST_SKIP() << tool << " is not installed";
            if (QStandardPaths::findExecutable(QStringLiteral("at-spi-bus-launcher"), { "/usr/libexec" }).isEmpty())
                GTEST_SKIP() << "the desktop's accessibility bus (at-spi2-core) is not installed";
            ASSERT_TRUE(x.isValid());
            ASSERT_TRUE(makeProgramHome(home));
            ASSERT_TRUE(startWindowManager(x, wm));
            JsonSettingsStore settings(home.filePath(QStringLiteral("config/Velmo")));
            settings.setValue(QStringLiteral("captureEnabled"), true);
            settings.setValue(QStringLiteral("onboardingVersion"), 1.0);
        }
        void TearDown() override { endProcesses({ &velmo, &tray, &wm }); }

        QProcessEnvironment environment()
        {
            QProcessEnvironment env = programEnvironment(x.environment(), home);
            // The program joins the accessibility tree whether or not a screen reader runs.
            env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
            env.insert(QStringLiteral("QT_LOGGING_RULES"),
                QStringLiteral("app.velmo.shell*=true\napp.velmo.shelf.tabs.debug=true"));
            return env;
        }
        void launch(const QStringList& arguments)
        {
            velmo.setProcessEnvironment(environment());
            velmo.start(programPath(), arguments);
            ASSERT_TRUE(velmo.waitForStarted(10000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(QLatin1String("launched; hot key")); }, 20000))
                << log().toStdString();
        }
        QString log()
        {
            m_log += QString::fromUtf8(velmo.readAllStandardError());
            return m_log;
        }
        // The program in the accessibility tree: the application that this test's program process serves.
        std::optional<AtSpiReader::Node> program(const AtSpiReader& tree)
        {
            std::optional<AtSpiReader::Node> found;
            (void)QTest::qWaitFor(
                [&] {
                    for (const AtSpiReader::Node& app : tree.applications())
                        if (tree.processOf(app) == velmo.processId())
                            found = app;
                    return found.has_value();
                },
                15000);
            return found;
        }
        std::optional<AtSpiReader::Node> button(
            const AtSpiReader& tree, const AtSpiReader::Node& root, const QString& name)
        {
            return tree.find(root, [&](const AtSpiReader::Node& node) {
                return tree.role(node) == AtSpiReader::rolePushButton && tree.name(node) == name;
            });
        }
        QStringList buttonNames(const AtSpiReader& tree, const AtSpiReader::Node& root)
        {
            QStringList names;
            for (const AtSpiReader::Node& node : tree.findAll(
                     root, [&](const AtSpiReader::Node& n) { return tree.role(n) == AtSpiReader::rolePushButton; }))
                names.append(tree.name(node));
            return names;
        }
        void grabScreen(const QString& name)
        {
            QDir().mkpath(QStringLiteral(VELMO_BINARY_DIR "/screenshots"));
            x.run(screenGrabberPath(), { QStringLiteral(VELMO_BINARY_DIR "/screenshots/") + name });
        }

        PrivateXServer x;
        TempDir home;
        QProcess wm;
        QProcess tray;
        QProcess velmo;
        QString m_log;
    };

    TEST_F(BoardsAndMenuProgramX11Test, PlusMakesAPinboardAndSelectsItsTab)
    {
        ASSERT_NO_FATAL_FAILURE(launch({ QStringLiteral("--login") }));
        QProcess second;
        second.setProcessEnvironment(environment());
        second.start(programPath(), {});
        ASSERT_TRUE(second.waitForFinished(20000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return log().contains(QLatin1String("launch shows the shelf"))
                    || log().contains(QLatin1String("asked to show the shelf"));
            },
            15000))
            << log().toStdString();

        AtSpiReader tree;
        ASSERT_TRUE(tree.isConnected()) << "no accessibility bus on this session";
        const std::optional<AtSpiReader::Node> app = program(tree);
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
        ASSERT_TRUE(x.run(QStringLiteral("xdotool"), { QStringLiteral("type"), QStringLiteral("Trips") }));
        const std::optional<AtSpiReader::Node> field = tree.find(
            *app, [&](const AtSpiReader::Node& node) { return tree.name(node) == QLatin1String("Pinboard name"); });
        ASSERT_TRUE(field);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree.text(*field) == QLatin1String("Trips"); }, 10000))
            << tree.text(*field).toStdString();
        ASSERT_TRUE(tree.press(*create));

        // The new tab is in the strip, and the shelf shows it selected: the last tab, a pinboard.
        std::optional<AtSpiReader::Node> tab;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (tab = button(tree, *app, QStringLiteral("Pinboard Trips"))).has_value(); }, 10000))
            << buttonNames(tree, *app).join(QStringLiteral(", ")).toStdString() << "\n"
            << log().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return log().count(QLatin1String("(pinboard)")) > selectedBefore; }, 10000))
            << log().toStdString();
        const QRegularExpressionMatch selected
            = QRegularExpression(QStringLiteral("selected tab (\\d+) of (\\d+) \\(pinboard\\)"))
                  .globalMatch(log())
                  .next();
        ASSERT_TRUE(selected.hasMatch());
        EXPECT_EQ(selected.captured(1), selected.captured(2)) << "the new pinboard's tab comes last";
        grabScreen(QStringLiteral("program-new-pinboard.png"));
    }

    TEST_F(BoardsAndMenuProgramX11Test, TheDemoMenuFromTheTrayOffersMeetVelmo)
    {
        // A tray along the top of the screen, as a desktop panel gives one.
        tray.setProcessEnvironment(x.environment());
        tray.start(QStringLiteral("trayer"),
            { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
                QStringLiteral("24"), QStringLiteral("--SetDockType"), QStringLiteral("true") });
        ASSERT_TRUE(tray.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return x.run(QStringLiteral("xdotool"),
                    { QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer") });
            },
            10000));
        ASSERT_NO_FATAL_FAILURE(launch({ QStringLiteral("--demo"), QStringLiteral("--login") }));

        // The icon docks into the tray; a click on it opens the menu below it.
        QString trayWindow;
        QRect icon;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                trayWindow = x.output(QStringLiteral("xdotool"),
                                  { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--class"), QStringLiteral("trayer") })
                                 .section(QLatin1Char('\n'), 0, 0);
                if (trayWindow.isEmpty())
                    return false;
                const QString text
                    = x.output(QStringLiteral("xdotool"), { QStringLiteral("getwindowgeometry"), trayWindow });
                const auto at = QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+)")).match(text);
                const auto size = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(text);
                if (!at.hasMatch() || !size.hasMatch())
                    return false;
                icon = QRect(
                    at.captured(1).toInt(), at.captured(2).toInt(), size.captured(1).toInt(), size.captured(2).toInt());
                return icon.width() >= 16; // the icon has docked
            },
            15000))
            << log().toStdString();
        ASSERT_TRUE(x.run(QStringLiteral("xdotool"),
            { QStringLiteral("mousemove"), QString::number(icon.center().x()), QString::number(icon.center().y()),
                QStringLiteral("click"), QStringLiteral("1") }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(QLatin1String("menu shown:")); }, 10000))
            << log().toStdString();
        QTest::qWait(300);
        grabScreen(QStringLiteral("program-demo-menu.png"));
        const QString shown = log().section(QStringLiteral("menu shown:"), 1).section(QLatin1Char('\n'), 0, 0);
        EXPECT_TRUE(shown.contains(QLatin1String("Meet Velmo"))) << shown.toStdString();

        // Pressed as assistive technology presses it, the row opens the mascot studio's window.
        AtSpiReader tree;
        ASSERT_TRUE(tree.isConnected()) << "no accessibility bus on this session";
        const std::optional<AtSpiReader::Node> app = program(tree);
        ASSERT_TRUE(app) << "the program never joined the accessibility tree";
        std::optional<AtSpiReader::Node> meet;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (meet = button(tree, *app, QStringLiteral("Meet Velmo"))).has_value(); }, 10000));
        ASSERT_TRUE(tree.press(*meet));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return !x.output(QStringLiteral("xdotool"),
                             { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                 QStringLiteral("^Meet Velmo$") })
                            .trimmed()
                            .isEmpty();
            },
            10000));
    }

} // namespace
} // namespace velmo::test
