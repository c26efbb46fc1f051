/*
 * Works the notifications section through its own widgets and checks what reaches the preferences,
 * the stored settings, the sound player and the permission requests. Stored values a test depends
 * on are set before makeView(), so the page starts from them. Sounds are recorded instead of
 * heard, the test itself answers the status requests, and the scheduler's time moves by hand, so
 * nothing here waits for the real clock.
 */
#include "settings/NotificationsPage.h"
#include "theme/PermissionStatus.h"
#include "theme/PillButton.h"
#include "theme/VelmoSwitch.h"

#include "SettingsFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

namespace velmo::test {
namespace {

    class NotificationsPageTest : public SettingsFixture {
    protected:
        // Asks the view anew on each call, so no test keeps a pointer to a page. EXPECT is used
        // because ASSERT does not work in a function that returns a value.
        NotificationsPage& page()
        {
            NotificationsPage* notifications = view->notificationsPage();
            EXPECT_TRUE(notifications);
            return *notifications;
        }
    };

    TEST_F(NotificationsPageTest, TheToastOffersNoPlacementThatWouldChangeNothingAndKeepsTheStoredOne)
    {
        // A value the page does not offer. It must survive both the opening of the page and
        // changes to the setting next to it.
        defaults.setValue(QStringLiteral("toastPlacement"), QStringLiteral("top"));
        makeView(SettingsSection::notifications).show();
        QStringList shown;
        // Gathers the items of every combo box on the page, so an unwanted placement is found
        // whichever menu holds it.
        for (const QComboBox* menu : page().findChildren<QComboBox*>())
            for (int i = 0; i < menu->count(); ++i)
                shown << menu->itemText(i);
        for (const char* macOnly : { "From the notch", "Below the menu bar", "Automatic" })
            EXPECT_FALSE(shown.contains(QString::fromLatin1(macOnly))) << macOnly;
        // Off and on again: two writes to the toast setting, after which the placement must still
        // be "top", both as read by the preferences and as stored.
        QTest::mouseClick(page().toastSwitch(), Qt::LeftButton);
        EXPECT_FALSE(prefs->notices().copyToast());
        QTest::mouseClick(page().toastSwitch(), Qt::LeftButton);
        EXPECT_TRUE(prefs->notices().copyToast());
        EXPECT_EQ(prefs->notices().toastPlacement(), Preferences::ToastPlacement::top);
        EXPECT_EQ(defaults.stringValue(QStringLiteral("toastPlacement")), QStringLiteral("top"));
    }

    TEST_F(NotificationsPageTest, PickingAnotherSoundPlaysItOnceAndTheSameOneNothing)
    {
        defaults.setValue(QStringLiteral("captureSound"), true);
        makeView(SettingsSection::notifications).show();
        ASSERT_FALSE(page().soundRow()->isHidden());
        EXPECT_EQ(page().soundMenu()->currentText(), QStringLiteral("Pop"));
        // Looked up by name, so the test does not depend on the order of the list.
        const int glass = int(NotificationsPage::soundNames().indexOf(QStringLiteral("Glass")));
        // Sends the signal of a user's pick directly. QComboBox sends activated even when the
        // current item is picked again, so the page itself must notice that the sound is
        // unchanged.
        page().soundMenu()->activated(glass);
        ASSERT_EQ(sounds.played.size(), 1);
        EXPECT_EQ(sounds.played.at(0).first, QStringLiteral("Glass"));
        EXPECT_EQ(prefs->notices().soundName(), QStringLiteral("Glass"));
        page().soundMenu()->activated(glass);
        EXPECT_EQ(sounds.played.size(), 1) << "the sound already chosen plays nothing";

        // A stored name outside the list marks no item.
        prefs->notices().setSoundName(QStringLiteral("Chime"));
        // -1 is QComboBox's index for no current item. The name was changed in the preferences and
        // not in the menu, so this also shows that an open page follows them.
        EXPECT_EQ(page().soundMenu()->currentIndex(), -1);
    }

    TEST_F(NotificationsPageTest, TheVolumePlaysOnReleaseAndItsWritesAreGathered)
    {
        defaults.setValue(QStringLiteral("captureSound"), true);
        makeView(SettingsSection::notifications).show();
        QSlider* slider = page().volumeSlider();
        QSignalSpy writes(&prefs->notices(), &NoticePreferences::soundVolumeWillChange);
        // Stands for the mouse button held on the knob; what follows counts as one drag until
        // setSliderDown(false).
        slider->setSliderDown(true);
        for (int position = slider->minimum(); position <= slider->maximum(); position += 5) {
            slider->setValue(position);
            // Moves the time on by 4 ms per position, so writes gathered over a longer interval
            // each cover several positions.
            scheduler.advance(std::chrono::milliseconds(4));
        }
        EXPECT_TRUE(sounds.played.isEmpty()) << "nothing plays while the knob moves";
        EXPECT_GT(writes.size(), 0) << "the value is stored while it moves";
        EXPECT_LT(writes.size(), 20) << "but not once per position";
        // Jumps back to the lowest position and releases without moving the time on. The release
        // must store this last value itself, 0.05, and play one sound at that volume.
        slider->setValue(slider->minimum());
        slider->setSliderDown(false);
        EXPECT_DOUBLE_EQ(prefs->notices().soundVolume(), 0.05);
        ASSERT_EQ(sounds.played.size(), 1);
        EXPECT_FLOAT_EQ(sounds.played.at(0).second, 0.05f);
        // A second drag straight after the first, again with no time passing, must end at 1.0 and
        // play the second sound.
        slider->setSliderDown(true);
        slider->setValue(slider->maximum());
        slider->setSliderDown(false);
        EXPECT_DOUBLE_EQ(prefs->notices().soundVolume(), 1.0);
        EXPECT_EQ(sounds.played.size(), 2);
        // Gives a write still waiting from either drag time to run; a stale one would bring the
        // volume down from 1.0.
        scheduler.advance(std::chrono::seconds(1));
        EXPECT_DOUBLE_EQ(prefs->notices().soundVolume(), 1.0) << "no late write of an older position";
    }

    TEST_F(NotificationsPageTest, AllowWithoutANotificationServerExplainsAndChangesNothing)
    {
        SettingsView& settings = makeView(SettingsSection::notifications);
        settings.show();
        // Answers the status question asked while the window opened, so the page starts from a
        // known refusal and the count below starts with no request open.
        answerStatus(false);
        // Compared after the refusal, to show that a failed request leaves no new key in the
        // settings.
        const QStringList keysBefore = defaults.keys();
        ASSERT_FALSE(page().permission()->granted());
        const int before = statusCalls;
        page().permission()->allowButton()->click();
        // The second press comes while the first request is still unanswered, so the count rises
        // by one and not by two.
        page().permission()->allowButton()->click();
        EXPECT_EQ(statusCalls, before + 1) << "one request at a time";
        answerStatus(false);
        EXPECT_FALSE(settings.notificationsAllowed());
        EXPECT_FALSE(page().permission()->granted());
        EXPECT_FALSE(page().permissionExplanation()->isHidden());
        EXPECT_TRUE(page().permissionExplanation()->text().startsWith(QStringLiteral("No notification service")));
        EXPECT_EQ(defaults.keys(), keysBefore);
        page().permission()->allowButton()->click();
        EXPECT_EQ(statusCalls, before + 2) << "a new request once the first has answered";
        // A grant has to undo what the refusal left behind: the status changes and the explanation
        // goes away again.
        answerStatus(true);
        EXPECT_TRUE(page().permission()->granted());
        EXPECT_TRUE(page().permissionExplanation()->isHidden());
    }

} // namespace
} // namespace velmo::test
