// The guide on laptop screens, in the built program under openbox: 1024 by 768, 1280 by 720 and 1366 by 768 at
// 125 %, in the light, dark and night looks. On every step the window keeps to the screen and the footer's main
// button lies whole inside the window and the screen, where a user can see and press it, as a screen reader
// reports its place; in two of them Tab goes round every step's controls back to that button. Pictures of each step
// (and each Tab stop) are kept in the build tree to be looked at.
#include "AccessibleProgramTest.h"

#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

    struct GuideScreen {
        const char* screen; // Xvfb's "-screen 0" size
        const char* scale; // QT_SCALE_FACTOR
        const char* look;
        bool tour = false; // Tab walks every control of each step, a picture of each stop kept
    };

    class OnboardingScreensProgramX11Test : public AccessibleProgramTest,
                                            public ::testing::WithParamInterface<GuideScreen> {
    protected:
        OnboardingScreensProgramX11Test()
            : AccessibleProgramTest(
                { QStringLiteral("-screen"), QStringLiteral("0"), QString::fromLatin1(GetParam().screen) })
        {
        }
    };

    TEST_P(OnboardingScreensProgramX11Test, EveryStepsMainButtonIsOnTheScreen)
    {
        const GuideScreen& c = GetParam();
        AtSpiReader tree;
        ASSERT_TRUE(tree.isConnected()) << "no accessibility bus on this session";
        program.setting(QStringLiteral("onboardingVersion"), 0.0);
        program.keepLook(QString::fromLatin1(c.look));
        QProcess* velmo
            = program.launch(ProgramLaunch()
                                 .set(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"))
                                 .set(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(c.scale)));
        ASSERT_TRUE(velmo);
        std::optional<AtSpiReader::Node> app = tree.applicationOf(velmo->processId());
        ASSERT_TRUE(app) << "the program never joined the accessibility tree";
        QString window;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !(window = program.visibleWindow(QStringLiteral("Welcome to Velmo"))).isEmpty(); }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.activeWindow() == window; }, 10000));
        const QStringList size = QString::fromLatin1(c.screen).split(QLatin1Char('x'));
        // The screen as the program's places are told: in its own pixels, the screen's divided by the scale.
        const qreal scale = QString::fromLatin1(c.scale).toDouble();
        const QRect screen(0, 0, int(size.value(0).toInt() / scale), int(size.value(1).toInt() / scale));
        std::optional<AtSpiReader::Node> guide;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                guide = tree.find(
                    *app, [&](const AtSpiReader::Node& node) { return tree.name(node) == "Welcome to Velmo"; }, 1);
                return guide && tree.hasState(*guide, AtSpiReader::stateShowing);
            },
            15000));
        const QRect shownWindow = tree.extents(*guide);
        EXPECT_TRUE(screen.contains(shownWindow))
            << "the window keeps to the screen: " << shownWindow.y() << "+" << shownWindow.height();
        ASSERT_TRUE(program.waitForStillScreen());
        const QString name
            = QStringLiteral("onboarding/screens/%1-%2-%3")
                  .arg(QString::fromLatin1(c.screen), QString::fromLatin1(c.scale), QString::fromLatin1(c.look));
        for (int step = 0; step < 7; ++step) {
            SCOPED_TRACE(step);
            const QRect shownGuide = tree.extents(*guide);
            std::optional<AtSpiReader::Node> main;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    main = tree.find(*guide, [&](const AtSpiReader::Node& node) {
                        const QString title = tree.name(node);
                        return tree.role(node) == AtSpiReader::rolePushButton
                            && (title == "Get Started" || title == "Continue" || title == "Open Velmo")
                            && tree.hasState(node, AtSpiReader::stateShowing);
                    });
                    return main.has_value();
                },
                10000));
            const QRect button = tree.extents(*main);
            EXPECT_FALSE(button.isEmpty());
            EXPECT_TRUE(shownGuide.contains(button))
                << tree.name(*main).toStdString() << " at " << button.y() << "+" << button.height() << " in the window "
                << shownGuide.y() << "+" << shownGuide.height();
            EXPECT_TRUE(screen.contains(button)) << tree.name(*main).toStdString();
            if (c.tour) {
                // Round the step's Tab chain back to the main button, each stop pictured with its focus ring.
                for (int stop = 1; stop <= 16; ++stop) {
                    ASSERT_TRUE(program.key(QStringLiteral("Tab")));
                    ASSERT_TRUE(program.waitForStillScreen());
                    program.grabScreen(QStringLiteral("%1-step-%2-tab-%3.png").arg(name).arg(step + 1).arg(stop));
                    if (tree.hasState(*main, AtSpiReader::stateFocused))
                        break;
                }
                ASSERT_TRUE(tree.hasState(*main, AtSpiReader::stateFocused)) << "Tab comes back to the main button";
            }
            program.grabScreen(QStringLiteral("%1-step-%2.png").arg(name).arg(step + 1));
            if (step == 6)
                break;
            // The main button has the keyboard: Return goes on, and the next step comes in and settles (its
            // title stands still; the sequence step's demonstration plays on below it).
            ASSERT_TRUE(program.key(QStringLiteral("Return")));
            const QString next = QStringLiteral("Step %1 of 7").arg(step + 2);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return tree.find(*guide, [&](const AtSpiReader::Node& node) { return tree.name(node) == next; })
                        .has_value();
                },
                10000))
                << next.toStdString();
            const QRect titles(int(shownGuide.x() * scale), int(shownGuide.y() * scale),
                int(shownGuide.width() * scale), int(160 * scale));
            ASSERT_TRUE(program.waitForStillScreen(titles));
        }
    }

    constexpr GuideScreen guideScreens[] = {
        { "1024x768x24", "1", "light" },
        { "1024x768x24", "1", "dark" },
        { "1024x768x24", "1", "night", true },
        { "1280x720x24", "1", "light" },
        { "1280x720x24", "1", "dark" },
        { "1280x720x24", "1", "night" },
        { "1366x768x24", "1.25", "light", true },
        { "1366x768x24", "1.25", "dark" },
        { "1366x768x24", "1.25", "night" },
    };
    INSTANTIATE_TEST_SUITE_P(Laptops, OnboardingScreensProgramX11Test, ::testing::ValuesIn(guideScreens),
        [](const ::testing::TestParamInfo<GuideScreen>& shown) {
            return QString::fromLatin1("%1_%2_%3")
                .arg(QString::fromLatin1(shown.param.screen).section(QLatin1Char('x'), 0, 1),
                    QString::fromLatin1(shown.param.scale).remove(QLatin1Char('.')),
                    QString::fromLatin1(shown.param.look))
                .replace(QLatin1Char('x'), QLatin1Char('_'))
                .toStdString();
        });

} // namespace
} // namespace velmo::test
