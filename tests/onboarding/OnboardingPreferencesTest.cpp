/*
 * Exercises the onboarding step for login, reminders, screenshots and link previews against fakes,
 * with the desktop's replies scripted by the fixture. Each test sets those replies, calls show()
 * to build the visual, clicks a switch, and then reads the switch, the detail text under it and
 * what was stored. Replies that come as futures need a call to answered() before their effect can
 * be checked. Time moves only through the fake scheduler, so the repeated reminder check runs when
 * a test advances it.
 */
#include "app/prefs/Preferences.h"
#include "app/prefs/ShortcutPreferences.h"
#include "onboarding/OnboardingChoice.h"
#include "onboarding/OnboardingPage.h"
#include "onboarding/OnboardingPreferencesVisual.h"
#include "platform/PlatformTexts.h"
#include "support/FakeAccessibility.h"
#include "support/FakeScheduler.h"
#include "support/FakeSettingsStore.h"
#include "support/FakeSoundPlayer.h"
#include "support/ThemeFixture.h"
#include "theme/VelmoSwitch.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

    // The lambdas given to the visual capture this fixture and read its fields at each call, so a
    // test can change a reply between two clicks without building the visual again.
    class OnboardingPreferencesFixture : public ThemeFixture {
    protected:
        // Call it after setting whatever the step should find on opening, such as loginOn. It
        // returns void because a fatal GoogleTest assertion can only be used in a function that
        // does.
        void show()
        {
            // The services are filled by position, and the empty braces hold the places of those
            // this fixture does not supply. A member added or moved in OnboardingServices shifts
            // the lambdas below, here and in the other fixtures that fill it this way.
            OnboardingServices services { defaults, scheduler, trust, shortcuts, prefs, {}, {}, {}, {}, {}, {}, {},
                [this] { return loginOn; },
                [this](bool on) {
                    // A refusal returns the unchanged state together with the reason, so the
                    // caller can put the switch back and show the text.
                    if (!loginError.isEmpty())
                        return std::make_pair(loginOn, loginError);
                    loginOn = on;
                    // Both returns must deduce the same pair of bool and QString, hence the
                    // explicit empty QString on success.
                    return std::make_pair(on, QString());
                },
                [this] {
                    // Counted when the question is asked, not when its answer is delivered, so
                    // tests can compare the count without a turn of the event loop.
                    ++authorizations;
                    return QtFuture::makeReadyFuture(notificationsAnswer);
                },
                [this] {
                    ++folderQuestions;
                    return QtFuture::makeReadyFuture(folderAnswer);
                } };
            visual = new OnboardingPreferencesVisual(std::move(services), &window);
            visual->resize(440, 292);
            window.resize(500, 320);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }

        // The desktop's answers reach the step on a later turn of the event loop.
        static void answered() { QCoreApplication::processEvents(); }

        // Order matters: shortcuts and prefs are initialised from defaults and sounds, which must
        // come first. Members are destroyed in reverse, so the window goes, with the visual it
        // parents, while these objects still exist.
        FakeSettingsStore defaults;
        FakeScheduler scheduler;
        FakeAccessibility trust;
        ShortcutPreferences shortcuts { defaults };
        FakeSoundPlayer sounds;
        Preferences prefs { defaults, sounds };
        bool loginOn = false;
        // While this is not empty, every attempt to change the login entry fails with this text
        // and loginOn keeps its value.
        QString loginError;
        bool notificationsAnswer = true;
        int authorizations = 0;
        // No value means the folder question was cancelled; a value is the bytes to be stored for
        // the chosen folder.
        std::optional<QByteArray> folderAnswer;
        int folderQuestions = 0;
        CanvasWidget window;
        OnboardingPreferencesVisual* visual = nullptr;
    };

    TEST_F(OnboardingPreferencesFixture, OpenAtLoginFollowsTheEntryAndShowsWhatFailed)
    {
        loginOn = true;
        show();
        EXPECT_TRUE(visual->loginChoice()->toggle()->isChecked());
        EXPECT_EQ(visual->loginChoice()->detailLabel()->text(), OnboardingPreferencesVisual::loginDetail);
        visual->loginChoice()->toggle()->click();
        EXPECT_FALSE(loginOn);
        EXPECT_FALSE(visual->loginChoice()->toggle()->isChecked());
        loginError = QStringLiteral("The autostart folder cannot be written.");
        // The entry is off, so this click asks for on; the setter answers off with the error, and
        // the switch must fall back to off.
        visual->loginChoice()->toggle()->click();
        EXPECT_FALSE(visual->loginChoice()->toggle()->isChecked());
        EXPECT_EQ(visual->loginChoice()->detailLabel()->text(), loginError);
    }

    TEST_F(OnboardingPreferencesFixture, RemindersShowWhatTheDesktopAllows)
    {
        notificationsAnswer = false;
        show();
        EXPECT_FALSE(visual->remindersChoice()->toggle()->isChecked());
        EXPECT_EQ(visual->remindersChoice()->detailLabel()->text(), OnboardingPreferencesVisual::remindersDetail)
            << "nothing is said before the user asks";
        visual->remindersChoice()->toggle()->click();
        answered();
        EXPECT_FALSE(visual->remindersChoice()->toggle()->isChecked());
        EXPECT_EQ(visual->remindersChoice()->detailLabel()->text(), PlatformTexts::notificationsNoServer())
            << "a refused switch says why";
        notificationsAnswer = true;
        visual->remindersChoice()->toggle()->click();
        answered();
        EXPECT_TRUE(visual->remindersChoice()->toggle()->isChecked());
        EXPECT_EQ(visual->remindersChoice()->detailLabel()->text(), OnboardingPreferencesVisual::remindersDetail);
        // Two of the three questions come from the clicks; the other was asked as the step opened,
        // before any click.
        EXPECT_EQ(authorizations, 3);
        // Switched off by hand, the next one-second check shows what the desktop allows.
        visual->remindersChoice()->toggle()->click();
        EXPECT_FALSE(visual->remindersChoice()->toggle()->isChecked());
        // notificationsAnswer is still true, so the answer to this check turns the switch on again
        // once it is delivered.
        scheduler.advance(std::chrono::seconds(1));
        answered();
        EXPECT_TRUE(visual->remindersChoice()->toggle()->isChecked());
        // Hidden, it asks no more.
        window.hide();
        // Taken after hiding, so five seconds of a check that still ran every second would raise
        // the count above it.
        const int asked = authorizations;
        scheduler.advance(std::chrono::seconds(5));
        EXPECT_EQ(authorizations, asked);
    }

    // On the guide's page a refused reminder's explanation is read whole: the visual takes the height its
    // wrapped notes need, the page centres the taller block, and no choice's text is cut or laid over another.
    TEST_F(OnboardingPreferencesFixture, ARefusedRemindersExplanationIsReadWholeOnThePage)
    {
        notificationsAnswer = false;
        show();
        OnboardingPage page(QStringLiteral("Make it yours"),
            QStringLiteral("A few choices to start with. Everything else lives in Settings."), visual);
        // The page of the guide's 700 × 620 window, between the step dots and the buttons.
        page.resize(636, 514);
        // Qt hides a widget when it is given a new parent, so the visual is shown again explicitly
        // for its place on the page.
        visual->show();
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        visual->remindersChoice()->toggle()->click();
        answered();
        ASSERT_EQ(visual->remindersChoice()->detailLabel()->text(), PlatformTexts::notificationsNoServer());
        // The longer text changes the height needed, and Qt passes layout requests on as posted
        // events. Both calls let them settle before any geometry is read.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(page.rect().contains(visual->geometry()));
        EXPECT_GE(visual->geometry().top(), page.subtitleBox().bottom());
        // Starts at -1 so that a first choice at top 0 passes the strict comparison. QRect's
        // bottom is top + height - 1: a choice at 0 with height 60 ends at 59, and the next may
        // start at 60.
        int below = -1;
        for (OnboardingChoice* choice : { visual->loginChoice(), visual->remindersChoice(), visual->screenshotsChoice(),
                 visual->linkPreviewsChoice() }) {
            QLabel* detail = choice->detailLabel();
            SCOPED_TRACE(detail->text().toStdString());
            // heightForWidth gives the height the wrapped text needs at the label's present width,
            // so a smaller label would cut off lines.
            EXPECT_GE(detail->height(), detail->heightForWidth(detail->width())) << "the text is cut";
            EXPECT_TRUE(visual->rect().contains(choice->geometry()));
            EXPECT_GT(choice->geometry().top(), below) << "laid over the choice above";
            below = choice->geometry().bottom();
        }
    }

    TEST_F(OnboardingPreferencesFixture, ScreenshotsAskForTheFolderOnceAndLinkPreviewsWriteAtOnce)
    {
        show();
        // Cancelled: nothing stored, the switch stays off.
        visual->screenshotsChoice()->toggle()->click();
        answered();
        EXPECT_EQ(folderQuestions, 1);
        EXPECT_FALSE(visual->screenshotsChoice()->toggle()->isChecked());
        EXPECT_FALSE(prefs.capture().screenshots());
        // A folder chosen: stored, then the switch on.
        folderAnswer = QByteArray("bookmark");
        visual->screenshotsChoice()->toggle()->click();
        answered();
        EXPECT_EQ(prefs.capture().screenshotFolder(), QByteArray("bookmark"));
        EXPECT_TRUE(prefs.capture().screenshots());
        EXPECT_TRUE(visual->screenshotsChoice()->toggle()->isChecked());
        // Off and on again: the folder is not asked for again.
        visual->screenshotsChoice()->toggle()->click();
        visual->screenshotsChoice()->toggle()->click();
        // The two questions are the cancelled one and the answered one; switching on again uses
        // the stored folder.
        EXPECT_EQ(folderQuestions, 2);
        EXPECT_TRUE(prefs.capture().screenshots());

        const bool before = prefs.shelf().linkPreviews();
        visual->linkPreviewsChoice()->toggle()->click();
        // Read from the store itself with no turn of the event loop since the click, which shows
        // that the write happens within the click.
        EXPECT_EQ(defaults.boolValue(QStringLiteral("linkPreviews")), !before);
    }

    // A choice the settings file does not take shows the stored value and says so in place of its detail,
    // until a change of it goes through.
    TEST_F(OnboardingPreferencesFixture, AChoiceThatCannotBeSavedSaysSoWhereItWasMade)
    {
        show();
        const bool before = prefs.shelf().linkPreviews();
        // With this text set the fake store refuses writes, and the same text must reach the user
        // after the fixed opening sentence.
        defaults.failure
            = QStringLiteral("Velmo could not write its settings file /c/settings.json: Read-only file system.");
        visual->linkPreviewsChoice()->toggle()->click();
        EXPECT_EQ(prefs.shelf().linkPreviews(), before);
        EXPECT_EQ(visual->linkPreviewsChoice()->toggle()->isChecked(), before);
        EXPECT_EQ(visual->linkPreviewsChoice()->detailLabel()->text(),
            QStringLiteral("Your change was not saved. ") + defaults.failure);
        // The failure belongs to the choice that was clicked; its neighbour keeps its usual
        // detail.
        EXPECT_EQ(visual->screenshotsChoice()->detailLabel()->text(), OnboardingPreferencesVisual::screenshotsDetail);

        defaults.failure.clear();
        // The switch went back to the stored value, so this click asks for the same change as the
        // first one, and now it is kept.
        visual->linkPreviewsChoice()->toggle()->click();
        EXPECT_EQ(prefs.shelf().linkPreviews(), !before);
        EXPECT_EQ(visual->linkPreviewsChoice()->detailLabel()->text(), OnboardingPreferencesVisual::linksDetail);
    }

} // namespace
} // namespace velmo::test
