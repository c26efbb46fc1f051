// The onboarding guide in the built program, on a private X server with a window manager and a private home:
// a first launch shows it, Return alone walks it to the shelf with direct paste on, and the next launch goes
// straight to the shelf.
#include "ProgramHome.h"
#include "platform/x11/JsonSettingsStore.h"
#include "support/PrivateXServer.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace velmo::test {
namespace {

    class OnboardingProgramX11Test : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(x.isValid());
            ASSERT_TRUE(makeProgramHome(home));
            ASSERT_TRUE(startWindowManager(x, windowManager));
        }
        void TearDown() override
        {
            for (auto& p : programs)
                endProcesses({ p.get() });
            endProcesses({ &windowManager });
        }

        QString configFolder() const { return home.filePath(QStringLiteral("config/Velmo")); }
        QProcess* start()
        {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(programEnvironment(x.environment(), home));
            process->start(programPath(), {});
            EXPECT_TRUE(process->waitForStarted(10000));
            programs.push_back(std::move(process));
            return programs.back().get();
        }
        bool waitForLog(QProcess* process, QString& log, const QString& text)
        {
            const bool seen = QTest::qWaitFor(
                [&] {
                    log += QString::fromUtf8(process->readAllStandardError());
                    return log.contains(text);
                },
                20000);
            if (!seen)
                ADD_FAILURE() << "not logged: " << text.toStdString() << "\n" << log.toStdString();
            return seen;
        }
        QString visibleWindow(const QString& name)
        {
            return x
                .output(QStringLiteral("xdotool"),
                    { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name })
                .trimmed();
        }
        void grabScreen(const QString& name)
        {
            QDir().mkpath(QStringLiteral(VELMO_BINARY_DIR "/screenshots/onboarding"));
            x.run(screenGrabberPath(), { QStringLiteral(VELMO_BINARY_DIR "/screenshots/onboarding/") + name });
        }

        PrivateXServer x;
        TempDir home;
        QProcess windowManager;
        std::vector<std::unique_ptr<QProcess>> programs;
    };

    TEST_F(OnboardingProgramX11Test, AFirstLaunchShowsTheGuideThatReturnAloneWalksToTheShelf)
    {
        QProcess* velmo = start();
        QString log;
        ASSERT_TRUE(waitForLog(velmo, log, QStringLiteral("launch shows the onboarding guide")));
        QString guide;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !(guide = visibleWindow(QStringLiteral("Welcome to Velmo"))).isEmpty(); }, 10000));
        EXPECT_TRUE(visibleWindow(QStringLiteral("Clipboard History")).isEmpty());
        // The guide has the keyboard: Return presses each step's main button, to "Open Velmo" on the last.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return x.output(QStringLiteral("xdotool"), { QStringLiteral("getactivewindow") }).trimmed() == guide;
            },
            10000));
        for (int step = 0; step < 7; ++step) {
            QTest::qWait(600);
            grabScreen(QStringLiteral("program-step-%1.png").arg(step));
            ASSERT_TRUE(x.run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("Return") }));
        }
        ASSERT_TRUE(waitForLog(velmo, log, QStringLiteral("onboarding guide ended with the shelf")));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !visibleWindow(QStringLiteral("Clipboard History")).isEmpty(); }, 10000));
        EXPECT_TRUE(visibleWindow(QStringLiteral("Welcome to Velmo")).isEmpty());
        // This X server has XTEST and RECORD: the guide turned direct paste on, and it records itself as seen.
        JsonSettingsStore settings(configFolder());
        EXPECT_EQ(settings.numberValue(QStringLiteral("onboardingVersion")), 1.0);
        EXPECT_EQ(settings.boolValue(QStringLiteral("directPaste")), true);
        grabScreen(QStringLiteral("program-after.png"));
        velmo->terminate();
        ASSERT_TRUE(velmo->waitForFinished(20000));

        // The next launch goes straight to the shelf.
        QProcess* again = start();
        QString againLog;
        ASSERT_TRUE(waitForLog(again, againLog, QStringLiteral("launch shows the shelf")));
        EXPECT_FALSE(againLog.contains(QStringLiteral("onboarding")));
        EXPECT_TRUE(visibleWindow(QStringLiteral("Welcome to Velmo")).isEmpty());
    }

} // namespace
} // namespace velmo::test
