// The onboarding guide in the built program, on a private X server with a window manager and a private home:
// a first launch shows it, Return alone walks it to the shelf with direct paste on, and the next launch goes
// straight to the shelf. By keys alone: Tab reaches the main button, Return goes on from any choice, and the
// keyboard comes back where it was after the shelf has been over the guide; after the guide, the shelf's
// "Start Clipboard History" has the keyboard and Return starts the history.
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

    TEST_F(OnboardingProgramX11Test, TheKeyboardWalksTheGuideAndComesBackToItAfterTheShelf)
    {
        QProcess* velmo = program.start();
        ASSERT_TRUE(program.waitForLog(QStringLiteral("launch shows the onboarding guide"), velmo));
        QString guide;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !(guide = program.visibleWindow(QStringLiteral("Welcome to Velmo"))).isEmpty(); }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.activeWindow() == guide; }, 10000));
        ASSERT_TRUE(program.waitForStillScreen());
        // A key that moves to the next step: the page changes and settles.
        const auto goesOn = [&](const QString& keys) {
            const QImage before = program.screen();
            return program.key(keys) && program.waitForScreenChange(before) && program.waitForStillScreen();
        };
        // Tab wanders the welcome step and comes back round to "Get Started"; Space presses it, and Return
        // presses "Continue" on the next step: the third step shows.
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(program.key(QStringLiteral("Tab")));
        ASSERT_TRUE(goesOn(QStringLiteral("space")));
        ASSERT_TRUE(goesOn(QStringLiteral("Return")));
        program.grabScreen(QStringLiteral("onboarding/program-keys-step-3.png"));

        // The hot key brings the shelf over the guide and Escape takes it away: the guide has the keyboard
        // again where it was, and Return goes on (not Back).
        ASSERT_TRUE(program.showShelf());
        ASSERT_TRUE(program.key(QStringLiteral("Escape")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.shelfWindow().isEmpty(); }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.activeWindow() == guide; }, 10000));
        ASSERT_TRUE(program.waitForStillScreen());
        // Steps 3 to 6 take four presses of "Continue"; the fifth press is "Open Velmo" on the last step.
        for (int step = 3; step < 7; ++step) {
            SCOPED_TRACE(step);
            ASSERT_TRUE(goesOn(QStringLiteral("Return")));
        }
        EXPECT_FALSE(program.log(velmo).contains(QStringLiteral("onboarding guide ended")));
        ASSERT_TRUE(program.key(QStringLiteral("Return")));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("onboarding guide ended with the shelf"), velmo));

        // The shelf comes with the history off and nothing in it: "Start Clipboard History" has the keyboard,
        // and Return presses it as a click does. The history is on and keeps the next copy.
        ASSERT_TRUE(program.waitForShelf(0));
        ASSERT_TRUE(program.waitForStillScreen());
        program.grabScreen(QStringLiteral("onboarding/program-keys-start-history.png"));
        JsonSettingsStore settings(program.configFolder());
        EXPECT_NE(settings.boolValue(QStringLiteral("captureEnabled")), true);
        ASSERT_TRUE(program.key(QStringLiteral("Return")));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return JsonSettingsStore(program.configFolder()).boolValue(QStringLiteral("captureEnabled")) == true;
            },
            10000))
            << program.logText();
        ASSERT_TRUE(program.copyAndWait(QStringLiteral("kept after the guide")));
    }

} // namespace
} // namespace velmo::test
