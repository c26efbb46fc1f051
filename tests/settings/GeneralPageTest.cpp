/*
 * Drives the general settings page with mouse and key events and compares what the controls show
 * with what is stored and what the model or theme really does. The fixture supplies the view, the
 * model, the stored defaults, the shortcuts and a scheduler whose time the test moves by hand.
 * Values a page should open with are stored before makeView, and keyboard tests wait for an active
 * window before sending keys. Choosing a look rebuilds the page, so controls are fetched again
 * through page() after such a step.
 */
#include "settings/GeneralPage.h"
#include "settings/SegmentedControl.h"
#include "settings/SettingsSidebar.h"
#include "theme/PillButton.h"
#include "theme/SettingCard.h"
#include "theme/SettingText.h"
#include "theme/SoftButton.h"
#include "theme/VelmoSwitch.h"

#include "SettingsFixture.h"

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace velmo::test {
namespace {

    class GeneralPageTest : public SettingsFixture {
    protected:
        // Asks the view each time, because a new look replaces the page and a kept reference would
        // belong to the old one. EXPECT is used since a failed gtest ASSERT returns without a
        // value, which a function returning a reference cannot do.
        GeneralPage& page()
        {
            GeneralPage* general = view->generalPage();
            EXPECT_TRUE(general);
            return *general;
        }
        void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
        // Chooses a button of the open erase confirmation and lets the erase run.
        void answerErase(const QString& title)
        {
            // The erase button has to be pressed first, or there is no box. A failed ASSERT leaves
            // only this helper; the calling test goes on.
            QMessageBox* box = view->eraseConfirmation();
            ASSERT_TRUE(box);
            // Buttons are found by their exact visible text: a title that matches none clicks
            // nothing, so a changed label has to be changed in the callers too.
            for (QAbstractButton* button : box->buttons())
                if (button->text() == title)
                    button->click();
            settle();
        }
    };

    TEST_F(GeneralPageTest, TheCaptureSwitchEnablesAndPausesWithoutEnd)
    {
        makeView().show();
        // Starts from a timed pause, so that there is a timer for the first click to cancel.
        model->captureSwitch().pause(std::chrono::minutes(10));
        ASSERT_TRUE(model->captureSwitch().hasResumeTimer());
        EXPECT_FALSE(page().captureSwitch()->isChecked());
        EXPECT_FALSE(page().captureText()->detail()->isHidden());
        EXPECT_EQ(
            page().captureText()->detail()->text(), QStringLiteral("Keep what you copy so you can use it again."));
        click(page().captureSwitch());
        EXPECT_TRUE(model->captureSwitch().capturing());
        EXPECT_FALSE(model->captureSwitch().hasResumeTimer()) << "turning it on cancels the timed resume";
        click(page().captureSwitch());
        EXPECT_FALSE(model->captureSwitch().capturing());
        EXPECT_FALSE(model->captureSwitch().hasResumeTimer()) << "turning it off pauses with no end";
        // An hour is well past the ten minutes of the first pause: had that timer survived,
        // capturing would be on again here.
        scheduler.advance(std::chrono::hours(1));
        EXPECT_FALSE(model->captureSwitch().capturing());
    }

    TEST_F(GeneralPageTest, TheHiddenIconSentenceNamesTheBoundHotKey)
    {
        makeView().show();
        EXPECT_EQ(page().menuBarText()->detail()->text(),
            QStringLiteral("The Velmo icon stays in the tray for quick access."));
        click(page().menuBarSwitch());
        EXPECT_FALSE(prefs->notices().showMenuBarIcon());
        EXPECT_EQ(page().menuBarText()->detail()->text(),
            QStringLiteral("Hidden. Open Velmo with Alt+Shift+Space, or open the app again to bring it back."));
        // A new binding has to reach the sentence at once, with no click or refresh in between.
        // The control and option pair reads as Alt+Super in this text.
        ASSERT_TRUE(shortcuts->assign(
            KeyShortcut { 40, KeyShortcut::control | KeyShortcut::option, QStringLiteral("K") }, ShortcutAction::open));
        EXPECT_EQ(page().menuBarText()->detail()->text(),
            QStringLiteral("Hidden. Open Velmo with Alt+Super+K, or open the app again to bring it back."));
        // The test does not assume how the switch starts; it checks that the stored value and the
        // switch agree after the click.
        click(page().dockSwitch());
        EXPECT_EQ(prefs->notices().showInDock(), page().dockSwitch()->isChecked());
    }

    // The appearance tiles are a radio group: each reads as a radio button, the chosen look checked; the keyboard
    // comes into the group on the chosen look (Space there changes nothing), and the arrows move to another.
    TEST_F(GeneralPageTest, AppearanceTilesAreARadioGroupThatTheKeyboardEntersOnTheChosenLook)
    {
        // Stored before the view is made, so the page opens on dark. The tiles are 0 system, 1
        // light, 2 dark and 3 night.
        defaults.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
        SettingsView& settings = makeView();
        settings.show();
        settings.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
        SoftButton* dark = page().appearanceTile(2);
        // Reads the state that assistive technology gets, and gives false when the tile has no
        // accessible interface.
        const auto checked = [](QWidget* tile) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(tile);
            return face && face->state().checked;
        };
        for (int i = 0; i < 4; ++i) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(page().appearanceTile(i));
            ASSERT_TRUE(face);
            EXPECT_EQ(face->role(), QAccessible::RadioButton) << i;
            EXPECT_EQ(checked(page().appearanceTile(i)), i == 2) << i;
        }
        // Tab reaches the dark tile and no other.
        QList<QWidget*> reached;
        // Collects every widget that takes the focus in sixty presses, each once. The keys go to
        // the window handle, so the window passes them to its focus widget as it does with real
        // input.
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(settings.windowHandle(), Qt::Key_Tab);
            if (QWidget* focus = settings.focusWidget(); focus && !reached.contains(focus))
                reached.append(focus);
        }
        EXPECT_TRUE(reached.contains(dark));
        for (int i : { 0, 1, 3 })
            EXPECT_FALSE(reached.contains(page().appearanceTile(i))) << i;
        // The sixty presses may end anywhere, so Tab goes on until the dark tile has the focus.
        while (settings.focusWidget() != dark)
            QTest::keyClick(settings.windowHandle(), Qt::Key_Tab);
        QTest::keyClick(settings.windowHandle(), Qt::Key_Space);
        EXPECT_EQ(defaults.stringValue(QStringLiteral("appearance")), QStringLiteral("dark"));
        // Fetched again, because a rebuilt page would have a new tile and the old pointer would no
        // longer be part of it.
        dark = page().appearanceTile(2);
        EXPECT_EQ(settings.focusWidget(), dark);
        // The arrow moves the keyboard to the next look without choosing it; Space chooses it.
        QTest::keyClick(settings.windowHandle(), Qt::Key_Right);
        EXPECT_EQ(settings.focusWidget(), page().appearanceTile(3));
        EXPECT_EQ(defaults.stringValue(QStringLiteral("appearance")), QStringLiteral("dark"));
        QTest::keyClick(settings.windowHandle(), Qt::Key_Space);
        EXPECT_EQ(defaults.stringValue(QStringLiteral("appearance")), QStringLiteral("night"));
        // A new look builds the page anew: the keyboard is on the chosen tile of the new page.
        EXPECT_EQ(settings.focusWidget(), page().appearanceTile(3));
        EXPECT_TRUE(checked(page().appearanceTile(3)));
        EXPECT_FALSE(checked(page().appearanceTile(2)));
    }

    // Escape and Ctrl+W close the settings window.
    TEST_F(GeneralPageTest, EscapeAndCtrlWCloseTheWindow)
    {
        // One view serves both rounds: closing hides it and leaves it usable, so it can be shown
        // and activated again for the second key.
        SettingsView& settings = makeView();
        for (const QKeySequence& closing : { QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W) }) {
            SCOPED_TRACE(closing.toString().toStdString());
            settings.show();
            settings.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
            QTest::keySequence(settings.windowHandle(), closing);
            EXPECT_FALSE(settings.isVisible());
        }
    }

    TEST_F(GeneralPageTest, AppearanceTilesStoreAndApplyTheLookAndShowTheGlassOnlyWhenLight)
    {
        makeView().show();
        // isHidden reports that the widget itself was hidden, whatever the state of its parents,
        // which isVisible would mix in.
        EXPECT_FALSE(page().glassItems()->isHidden()) << "system shows the glass choice";
        EXPECT_EQ(page().glassChoice()->selected(), 0);
        click(page().appearanceTile(2));
        EXPECT_EQ(defaults.stringValue(QStringLiteral("appearance")), QStringLiteral("dark"));
        // The theme is asked through static calls, apart from the page, so this shows the look was
        // applied and not just stored.
        EXPECT_TRUE(VelmoTheme::isDark());
        EXPECT_TRUE(page().glassItems()->isHidden());
        click(page().appearanceTile(3));
        EXPECT_TRUE(VelmoTheme::night());
        EXPECT_EQ(page().appearanceTile(3)->accessibleName(), QStringLiteral("Night Glass appearance"));
        click(page().appearanceTile(1));
        EXPECT_FALSE(VelmoTheme::isDark());
        EXPECT_FALSE(page().glassItems()->isHidden());
        QTest::mouseClick(page().glassChoice()->segment(1), Qt::LeftButton);
        EXPECT_EQ(defaults.stringValue(QStringLiteral("lightGlass")), QStringLiteral("frosted"));
        EXPECT_FALSE(VelmoTheme::clearLight());
        EXPECT_EQ(page().glassText()->detail()->text(), QStringLiteral("A milkier, calmer pane."));

        // A stored value outside the four selects no tile and hides the glass.
        defaults.setValue(QStringLiteral("appearance"), QStringLiteral("sepia"));
        // The value went straight into the store, past the page, so the page has to be told to
        // read it again.
        page().refresh();
        EXPECT_TRUE(page().glassItems()->isHidden());
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(page().appearanceTile(i)->property("selected").toBool());
    }

    TEST_F(GeneralPageTest, RetentionOutsideTheChoicesSelectsNoSegmentUntilOneIsPicked)
    {
        // 14 is not among the choices; segments 1, 2 and 3 stand for 7, 30 and 90 days. The model
        // keeps the stored 14 as it is and does not round it to a near choice.
        defaults.setValue(QStringLiteral("retentionDays"), 14.0);
        makeView().show();
        ASSERT_EQ(model->maintenance().retentionDays(), 14);
        EXPECT_FALSE(page().retentionChoice()->hasPlate());
        QTest::mouseClick(page().retentionChoice()->segment(1), Qt::LeftButton);
        EXPECT_EQ(model->maintenance().retentionDays(), 7);
        EXPECT_EQ(page().retentionChoice()->selected(), 1);
        EXPECT_EQ(GeneralPage::daysLabel(1), QStringLiteral("1 day"));
        EXPECT_EQ(GeneralPage::daysLabel(90), QStringLiteral("90 days"));
    }

    TEST_F(GeneralPageTest, EraseAsksFirstAndCountsWhatWentAway)
    {
        makeView().show();
        // Capture is turned on before the copy, so that there is an item in the history to erase.
        model->captureSwitch().enable();
        copy(QStringLiteral("first"));
        ASSERT_EQ(storedTexts().size(), 1);
        click(page().eraseButton());
        ASSERT_TRUE(view->eraseConfirmation());
        EXPECT_EQ(view->eraseConfirmation()->text(), QStringLiteral("Erase your clipboard history?"));
        answerErase(QStringLiteral("Cancel"));
        EXPECT_EQ(storedTexts().size(), 1);
        click(page().eraseButton());
        answerErase(QStringLiteral("Erase History"));
        EXPECT_EQ(model->line().message(), QStringLiteral("Erased 1 item"));
        EXPECT_TRUE(storedTexts().isEmpty());
        // Erasing an empty history still asks and still reports, and zero takes the plural.
        click(page().eraseButton());
        answerErase(QStringLiteral("Erase History"));
        EXPECT_EQ(model->line().message(), QStringLiteral("Erased 0 items"));
    }

    // Tab comes into "Keep unsaved items for" on the chosen segment; the arrows move the focus and change nothing
    // (a shorter choice deletes items); Space or Return chooses. Leaving and coming back lands on the choice again.
    TEST_F(GeneralPageTest, KeyboardFocusStartsOnTheChosenRetentionAndArrowsChooseNothing)
    {
        makeView().show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        // The steps below count from segment 2, the 30 days in force when nothing is stored.
        ASSERT_EQ(model->maintenance().retentionDays(), 30);
        SegmentedControl* choice = page().retentionChoice();
        const auto focusedSegment = [&] {
            for (int i = 0; i < 4; ++i)
                if (choice->segment(i)->hasFocus())
                    return i;
            return -1;
        };
        // Presses Tab, or Shift+Tab when given the shift modifier, until a segment has the focus.
        // The bound of 80 makes a group that cannot be entered give -1 instead of looping forever.
        const auto tabIn = [&](Qt::KeyboardModifiers modifiers) {
            for (int i = 0; i < 80 && focusedSegment() < 0; ++i) {
                QWidget* focused = QApplication::focusWidget();
                QTest::keyClick(focused ? focused : view.get(), Qt::Key_Tab, modifiers);
            }
            return focusedSegment();
        };
        const auto press = [&](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
        // A known start outside the group: tabIn presses nothing if a segment already has the
        // focus.
        view->sidebar()->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(tabIn(Qt::NoModifier), 2) << "the chosen 30 days, not the first segment";
        press(Qt::Key_Left);
        EXPECT_EQ(focusedSegment(), 1);
        // Two more presses from segment 1: the first reaches 0 and the second stays there. If the
        // arrows wrapped round, the focus would be on 3.
        press(Qt::Key_Left);
        press(Qt::Key_Left);
        EXPECT_EQ(focusedSegment(), 0);
        EXPECT_EQ(model->maintenance().retentionDays(), 30) << "a focus move alone chooses nothing";
        EXPECT_EQ(choice->selected(), 2);

        // Out and back in (either way round): the focus starts on the choice again.
        press(Qt::Key_Tab);
        // A single Tab from segment 0 leaves the group, so its segments together are one Tab stop.
        EXPECT_EQ(focusedSegment(), -1);
        EXPECT_EQ(tabIn(Qt::ShiftModifier), 2);

        press(Qt::Key_Right);
        press(Qt::Key_Space);
        EXPECT_EQ(model->maintenance().retentionDays(), 90);
        // Segment 3 was just chosen and kept the focus, so two steps left lead over 2 to 1, and
        // Return stores its 7 days.
        press(Qt::Key_Left);
        press(Qt::Key_Left);
        press(Qt::Key_Return);
        EXPECT_EQ(model->maintenance().retentionDays(), 7);
        EXPECT_EQ(choice->selected(), 1);
    }

    // A change the settings file does not take (a full disk, a read-only folder) is said where it was made, and
    // the controls show what is stored: the next start brings nothing else back.
    TEST_F(GeneralPageTest, AChangeThatCannotBeSavedIsSaidAndTheControlsShowTheStoredValue)
    {
        makeView().show();
        ASSERT_TRUE(view->saveFailure());
        EXPECT_TRUE(view->saveFailure()->isHidden());
        const QString reason
            = QStringLiteral("Velmo could not write its settings file /home/u/.config/Velmo/settings.json: No space "
                             "left on device.");
        // From here writes are refused with this reason until it is cleared. The three changes
        // below go different ways: a preference, the theme and the model's retention.
        defaults.failure = reason;

        click(page().menuBarSwitch());
        EXPECT_TRUE(prefs->notices().showMenuBarIcon());
        EXPECT_TRUE(page().menuBarSwitch()->isChecked()) << "the switch shows the stored value";
        EXPECT_FALSE(view->saveFailure()->isHidden());
        EXPECT_EQ(view->saveFailure()->text(), QStringLiteral("Your change was not saved. ") + reason);

        click(page().appearanceTile(2));
        EXPECT_FALSE(VelmoTheme::isDark()) << "a look that is not stored is not applied";
        EXPECT_FALSE(page().appearanceTile(2)->isChecked());
        EXPECT_TRUE(page().appearanceTile(0)->isChecked());

        QTest::mouseClick(page().retentionChoice()->segment(0), Qt::LeftButton);
        EXPECT_EQ(model->maintenance().retentionDays(), 30);
        EXPECT_EQ(page().retentionChoice()->selected(), 2);
        // The 30 days come from an absent key, so a refused write must not leave a key behind.
        EXPECT_FALSE(defaults.contains(QStringLiteral("retentionDays")));

        // Once writes go through again the sentence goes with the next change.
        defaults.failure.clear();
        // The same click as before now goes through. The stored key is read as well as the
        // preference, to show that the write arrived.
        click(page().menuBarSwitch());
        EXPECT_FALSE(prefs->notices().showMenuBarIcon());
        EXPECT_EQ(defaults.boolValue(QStringLiteral("showMenuBarIcon")), false);
        EXPECT_TRUE(view->saveFailure()->isHidden());
    }

    // Return takes the confirmation's default button: Cancel, never the erase.
    TEST_F(GeneralPageTest, ReturnInTheEraseConfirmationCancels)
    {
        makeView().show();
        model->captureSwitch().enable();
        copy(QStringLiteral("kept"));
        ASSERT_EQ(storedTexts().size(), 1);
        click(page().eraseButton());
        // QPointer turns null when the box is deleted, so the check after settle works whether
        // answering hides the box or destroys it.
        QPointer<QMessageBox> box = view->eraseConfirmation();
        ASSERT_TRUE(box);
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        QWidget* focused = QApplication::focusWidget();
        // The key goes to the focused widget if it lies inside the box, or else to the box itself,
        // where a dialog passes Return to its default button.
        QTest::keyClick(focused && box->isAncestorOf(focused) ? focused : box.data(), Qt::Key_Return);
        settle();
        EXPECT_TRUE(!box || !box->isVisible()) << "Return answers the confirmation";
        EXPECT_EQ(storedTexts().size(), 1);
        EXPECT_NE(model->line().message(), QStringLiteral("Erased 1 item"));
    }

    TEST_F(GeneralPageTest, TheDesignPreviewDisablesCaptureLoginAndErase)
    {
        // The second argument asks for the design preview. It switches off single controls and not
        // the whole page: the tray icon switch stays usable.
        makeView(SettingsSection::general, true).show();
        EXPECT_FALSE(page().captureSwitch()->isEnabled());
        EXPECT_FALSE(page().loginSwitch()->isEnabled());
        EXPECT_FALSE(page().eraseButton()->isEnabled());
        EXPECT_TRUE(page().menuBarSwitch()->isEnabled());
        EXPECT_EQ(page().captureText()->detail()->text(), QStringLiteral("Capture is off in the design preview."));
        EXPECT_TRUE(view->sidebar()->versionText().startsWith(QStringLiteral("Velmo Preview ")));
    }

    // A card is as tall as its text at the card's width: the login card, whose one-line detail is given when it
    // is made, is no taller than the capture card, whose detail is filled in later.
    TEST_F(GeneralPageTest, CardsAreAsTallAsTheirTextWithoutExtraSpace)
    {
        makeView().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // The last check relies on the order of this list: 0 is the clipboard history card and 1
        // is the login card.
        const QList<SettingCard*> cards = view->generalPage()->findChildren<SettingCard*>();
        ASSERT_GE(cards.size(), 3);
        // Laid out: every card at the height its text takes at its width.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Layout runs from events handled after the window is shown, so the heights are
                // polled for up to five seconds and not read once.
                for (SettingCard* card : cards)
                    if (card->layout()->hasHeightForWidth()
                        && card->height() != card->layout()->heightForWidth(card->width()))
                        return false;
                return true;
            },
            5000));
        // Compares again card by card, so a failure shows the two heights. A card whose layout has
        // no height for width is passed over while waiting but fails here.
        for (SettingCard* card : cards) {
            ASSERT_TRUE(card->layout()->hasHeightForWidth());
            EXPECT_EQ(card->height(), card->layout()->heightForWidth(card->width()));
        }
        EXPECT_EQ(cards.at(1)->height(), cards.at(0)->height()) << "Open at login: one line, like Clipboard history";
    }

} // namespace
} // namespace velmo::test
