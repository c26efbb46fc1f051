// The onboarding guide in the built program, on a private X server with a window manager and a private home:
// a first launch shows it, Return alone walks it to the shelf with direct paste on, and the next launch goes
// straight to the shelf.
#include "support/ProgramTest.h"

#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

    class OnboardingProgramX11Test : public ProgramTest {
    protected:
        OnboardingProgramX11Test()
            : ProgramTest(WindowManager::openbox)
        {
        }
    };

    TEST_F(OnboardingProgramX11Test, AFirstLaunchShowsTheGuideThatReturnAloneWalksToTheShelf)
    {
        QProcess* velmo = program.start();
        ASSERT_TRUE(program.waitForLog(QStringLiteral("launch shows the onboarding guide"), velmo));
        QString guide;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !(guide = program.visibleWindow(QStringLiteral("Welcome to Velmo"))).isEmpty(); }, 10000));
        EXPECT_TRUE(program.shelfWindow().isEmpty());
        // The guide has the keyboard: Return presses each step's main button, to "Open Velmo" on the last.
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.activeWindow() == guide; }, 10000));
        ASSERT_TRUE(program.waitForStillScreen());
        for (int step = 0; step < 7; ++step) {
            SCOPED_TRACE(step);
            const QImage shown = program.grabScreen(QStringLiteral("onboarding/program-step-%1.png").arg(step));
            ASSERT_TRUE(program.key(QStringLiteral("Return")));
            // The next step has come in and settled (the last Return ends the guide).
            if (step < 6) {
                ASSERT_TRUE(program.waitForScreenChange(shown));
            }
        }
        ASSERT_TRUE(program.waitForLog(QStringLiteral("onboarding guide ended with the shelf"), velmo));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !program.shelfWindow().isEmpty(); }, 10000));
        EXPECT_TRUE(program.visibleWindow(QStringLiteral("Welcome to Velmo")).isEmpty());
        // This X server has XTEST and RECORD: the guide turned direct paste on, and it records itself as seen.
        JsonSettingsStore settings(program.configFolder());
        EXPECT_EQ(settings.numberValue(QStringLiteral("onboardingVersion")), 1.0);
        EXPECT_EQ(settings.boolValue(QStringLiteral("directPaste")), true);
        program.grabScreen(QStringLiteral("onboarding/program-after.png"));
        velmo->terminate();
        ASSERT_TRUE(velmo->waitForFinished(20000));

        // The next launch goes straight to the shelf.
        QProcess* again = program.start();
        ASSERT_TRUE(program.waitForLog(QStringLiteral("launch shows the shelf"), again));
        EXPECT_FALSE(program.log(again).contains(QStringLiteral("onboarding")));
        EXPECT_TRUE(program.visibleWindow(QStringLiteral("Welcome to Velmo")).isEmpty());
    }

} // namespace
} // namespace velmo::test
