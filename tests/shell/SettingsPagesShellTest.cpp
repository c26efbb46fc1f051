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

    TEST_F(SettingsPagesShellTest, CheckForUpdatesShowsTheUnavailableAlert)
    {
        makeShell();
        ASSERT_TRUE(launched);
        delegate->showSettings(SettingsSection::about);
        QTest::mouseClick(delegate->settingsWindow()->aboutPage()->updatesButton(), Qt::LeftButton);
        EXPECT_EQ(dialogs.informed, QStringList({ QStringLiteral("Updates aren’t available in this build") }));
    }

} // namespace
} // namespace velmo::test
