/*
 * Checks the onboarding step for sensitive items, screen sharing and how many days are kept. The
 * fixture backs the last two with plain fields that the visual reads and writes through callbacks,
 * while the sensitive choice goes to the fake settings store. Tests set the fields, call show(),
 * and then compare the controls with the stored values in both directions.
 */
#include "app/prefs/Preferences.h"
#include "app/prefs/ShortcutPreferences.h"
#include "onboarding/OnboardingChoice.h"
#include "onboarding/OnboardingPrivacyVisual.h"
#include "support/FakeAccessibility.h"
#include "support/FakeScheduler.h"
#include "support/FakeSettingsStore.h"
#include "support/FakeSoundPlayer.h"
#include "support/ThemeFixture.h"
#include "theme/VelmoSwitch.h"

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

    // Tests change hidden and days before show() to choose what the step finds on opening, and
    // read them afterwards to see what it wrote.
    class OnboardingPrivacyFixture : public ThemeFixture {
    protected:
        void show()
        {
            // Filled by position: the four lambdas are the getter and setter for hidden, then
            // those for days, and the empty braces keep the remaining places.
            OnboardingServices services { defaults, scheduler, trust, shortcuts, prefs, {}, {}, {},
                [this] { return hidden; }, [this](bool on) { hidden = on; }, [this] { return days; },
                [this](int value) { days = value; }, {}, {}, {}, {} };
            visual = new OnboardingPrivacyVisual(std::move(services), &window);
            visual->resize(440, 292);
            window.resize(500, 320);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        // Gives the menu's texts in the order shown, so a comparison covers order as well as
        // wording. Needs show() first, since visual is null until then.
        QStringList menuItems() const
        {
            QStringList items;
            for (QAction* action : visual->retentionMenu()->menu()->actions())
                items << action->text();
            return items;
        }

        FakeSettingsStore defaults;
        FakeScheduler scheduler;
        FakeAccessibility trust;
        ShortcutPreferences shortcuts { defaults };
        FakeSoundPlayer sounds;
        Preferences prefs { defaults, sounds };
        bool hidden = false;
        int days = 30;
        CanvasWidget window;
        OnboardingPrivacyVisual* visual = nullptr;
    };

    TEST_F(OnboardingPrivacyFixture, EachChoiceIsWrittenTheMomentItIsMade)
    {
        show();
        EXPECT_TRUE(visual->sensitiveChoice()->toggle()->isChecked());
        EXPECT_FALSE(visual->sharingChoice()->toggle()->isChecked());
        EXPECT_EQ(visual->retentionMenu()->text(), QStringLiteral("30 days"));
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        EXPECT_EQ(menuItems(),
            (QStringList { QStringLiteral("1 day"), QStringLiteral("7 days"), QStringLiteral("30 days"),
                QStringLiteral("90 days") }));

        visual->sensitiveChoice()->toggle()->click();
        // The switch is the reverse of the stored key: it starts on, the first click turns it off
        // and stores true, and the second turns it on and stores false.
        EXPECT_EQ(defaults.boolValue(QStringLiteral("storeSensitive")), true);
        visual->sensitiveChoice()->toggle()->click();
        EXPECT_EQ(defaults.boolValue(QStringLiteral("storeSensitive")), false);

        // As the settings show it: X11 cannot keep a window out of a capture, so the switch shows the stored
        // choice and cannot be turned on here (nor, once on, be left with no way to turn it off).
        EXPECT_FALSE(visual->sharingChoice()->toggle()->isEnabled());
        // Sent as a mouse event, as a user's click would be. A disabled Qt button does not act on
        // it, so the setter is not called and hidden stays false.
        QTest::mouseClick(visual->sharingChoice()->toggle(), Qt::LeftButton);
        EXPECT_FALSE(hidden);
        EXPECT_FALSE(visual->sharingChoice()->toggle()->isChecked());

        // Triggering the action takes the path of a menu choice without opening the popup, which
        // would otherwise wait for input.
        visual->retentionMenu()->menu()->actions().first()->trigger();
        EXPECT_EQ(days, 1);
        EXPECT_EQ(visual->retentionMenu()->text(), QStringLiteral("1 day"));
        visual->retentionMenu()->menu()->actions().last()->trigger();
        EXPECT_EQ(days, 90);
    }

    TEST_F(OnboardingPrivacyFixture, AStoredScreenSharingChoiceIsShownAsTheSettingsShowIt)
    {
        hidden = true;
        show();
        EXPECT_TRUE(visual->sharingChoice()->toggle()->isChecked());
        EXPECT_FALSE(visual->sharingChoice()->toggle()->isEnabled());
    }

    TEST_F(OnboardingPrivacyFixture, ANumberOutsideTheMenuIsShownAsItIsAndLongDetailsWrap)
    {
        days = 14;
        show();
        EXPECT_EQ(visual->retentionMenu()->text(), QStringLiteral("14 days"));
        // The value 14 appears on the button only; the menu keeps its four fixed entries and gains
        // none for it.
        EXPECT_EQ(menuItems().size(), 4);
        EXPECT_TRUE(visual->sensitiveChoice()->detailLabel()->wordWrap());
        // 440 is the width show() gives the visual, so a long detail has to wrap instead of
        // widening its choice.
        EXPECT_LE(visual->sensitiveChoice()->width(), 440);
    }

} // namespace
} // namespace velmo::test
