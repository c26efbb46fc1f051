// What the shell does for the settings pages: "Show Guide" of the About page opens the onboarding guide (the
// same one on a second press), and "Check for Updates…" answers with the shell's unavailable alert.
#include "ShellFixture.h"

#include "onboarding/OnboardingWindow.h"
#include "settings/AboutPage.h"
#include "settings/SettingsView.h"
#include "theme/PillButton.h"

#include <QTest>

namespace velmo::test {
namespace {

    class SettingsPagesShellTest : public ShellFixture { };

    TEST_F(SettingsPagesShellTest, ShowGuideOpensTheOnboardingGuideOnceAndTheSettingsStay)
    {
        makeShell();
        ASSERT_TRUE(launched);
        delegate->showSettings(SettingsSection::about);
        SettingsView* window = delegate->settingsWindow();
        ASSERT_TRUE(window && window->aboutPage());
        ASSERT_EQ(delegate->onboarding(), nullptr);
        QTest::mouseClick(window->aboutPage()->guideButton(), Qt::LeftButton);
        OnboardingWindow* guide = delegate->onboarding();
        ASSERT_NE(guide, nullptr);
        EXPECT_TRUE(guide->isVisible());
        QTest::mouseClick(window->aboutPage()->guideButton(), Qt::LeftButton);
        EXPECT_EQ(delegate->onboarding(), guide) << "a second press brings the same guide";
        EXPECT_TRUE(window->isVisible());
    }

    // The update settings are the build's: what the user's settings file says of them changes nothing.
    TEST_F(SettingsPagesShellTest, CheckForUpdatesShowsTheUnavailableAlert)
    {
        defaults.setValue(QStringLiteral("updateWebsite"), QStringLiteral("https://attacker.example"));
        defaults.setValue(QStringLiteral("updateHost"), QStringLiteral("attacker.example"));
        defaults.setValue(QStringLiteral("updateSigningKey"), QString::fromLatin1(QByteArray(32, 'k').toBase64()));
        makeShell();
        ASSERT_TRUE(launched);
        delegate->showSettings(SettingsSection::about);
        QTest::mouseClick(delegate->settingsWindow()->aboutPage()->updatesButton(), Qt::LeftButton);
        EXPECT_EQ(dialogs.informed, QStringList({ QStringLiteral("Updates aren’t available in this build") }));
        ASSERT_EQ(dialogs.informedLines.size(), 1);
        EXPECT_FALSE(dialogs.informedLines[0].contains(QStringLiteral("attacker")))
            << dialogs.informedLines[0].toStdString();
        const AppUpdater::BuildSettings build = AppUpdater::BuildSettings::ofThisBuild();
        EXPECT_EQ(delegate->updater().buildSettings().website, build.website);
        EXPECT_EQ(delegate->updater().buildSettings().updateHost, build.updateHost);
        EXPECT_EQ(delegate->updater().buildSettings().signingKey, build.signingKey);
    }

} // namespace
} // namespace velmo::test
