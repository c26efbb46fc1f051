/*
 * Drives the recording of shortcuts: a click on a keycap starts it, and a key press is then either
 * refused with a sentence or stored, which ends it. The recording state lives in the shortcuts
 * object, so the tests compare it with what the page shows in its keycaps, error line and button.
 * That one button restores the defaults when idle and cancels while a recording runs. Tests
 * replace the suspendGlobal and registerGlobal callbacks to count calls or to play a hot key that
 * is taken. showShortcuts has to run before page() or press(), as both need the view and keys need
 * an active window.
 */
#include "settings/ShortcutsPage.h"
#include "platform/PlatformTexts.h"
#include "settings/SettingsSidebar.h"
#include "settings/SlidingRow.h"
#include "support/ShotChecks.h"
#include "theme/SoftButton.h"

#include "SettingsFixture.h"

#include <QLabel>
#include <QTest>

namespace velmo::test {
namespace {

    class ShortcutsPageTest : public SettingsFixture {
    protected:
        // Asks the view each time, because leaving the section and coming back makes a new page; a
        // reference kept from before would point to the old one.
        ShortcutsPage& page()
        {
            ShortcutsPage* shortcutsPage = view->shortcutsPage();
            EXPECT_TRUE(shortcutsPage);
            return *shortcutsPage;
        }
        // The texts come in the order of allCases, so the tests compare by position: the open
        // action is first and deleteItem is last of the nine.
        QStringList keycapTexts()
        {
            QStringList texts;
            for (ShortcutAction action : ShortcutActions::allCases)
                texts.append(page().keycapText(action));
            return texts;
        }
        // A key press in the settings window, as the recording sees it.
        void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        {
            // Sent to the native window and not to a keycap, so the key takes the usual way
            // through the window. The handle exists only once the window has been shown.
            QTest::keyClick(view->windowHandle(), key, modifiers);
        }
        // Returns void because ASSERT_TRUE leaves the function it stands in with a plain return.
        // Exposure is awaited before activation, since a window has to be on screen before it can
        // become active.
        void showShortcuts()
        {
            makeView(SettingsSection::shortcuts).show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
            view->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        }
    };

    TEST_F(ShortcutsPageTest, TheNineDefaultKeycapsReadTheLinuxKeyWordsInTwoGroups)
    {
        showShortcuts();
        EXPECT_EQ(keycapTexts(),
            QStringList({ "Alt+Shift+Space", "Ctrl+F", "←", "→", "Space", "↵", "Shift+↵", "Ctrl+S", "⌫" }));
        // Dividers stand between rows, so a group of n rows has n - 1. One system-wide row gives 0
        // and eight clipboard rows give 7, which adds up to the nine keycaps.
        EXPECT_EQ(page().dividerCount(ShortcutsPage::systemWideTitle), 0);
        EXPECT_EQ(page().dividerCount(ShortcutsPage::inClipboardTitle), 7);
        EXPECT_EQ(page().restoreText(), QStringLiteral("Restore Defaults"));
        EXPECT_FALSE(page().errorLineShown());
        SoftButton* open = page().keycap(ShortcutAction::open);
        // The accessible name says which action the keycap changes and the description holds the
        // combination, so only the description changes when a recording starts.
        EXPECT_EQ(open->accessibleName(), QStringLiteral("Change Open or close Velmo shortcut"));
        EXPECT_EQ(open->accessibleDescription(), QStringLiteral("Alt+Shift+Space"));
        EXPECT_EQ(open->toolTip(), ShortcutsPage::keycapTip);
        // The width is a minimum, as longer combinations need more room, while the height is the
        // same for all texts.
        EXPECT_GE(open->width(), 88);
        EXPECT_EQ(open->height(), 26);
    }

    TEST_F(ShortcutsPageTest, ARefusedCombinationKeepsRecordingAndShowsWhyUntilTheNextClick)
    {
        showShortcuts();
        QTest::mouseClick(page().keycap(ShortcutAction::deleteItem), Qt::LeftButton);
        ASSERT_EQ(shortcuts->recording(), ShortcutAction::deleteItem);
        // Kept for the loop below: after each refusal the whole list must still be the same, so a
        // refused key may not show up in the recording keycap or in another one.
        QStringList expected { "Alt+Shift+Space", "Ctrl+F", "←", "→", "Space", "↵", "Shift+↵", "Ctrl+S",
            "Press keys…" };
        EXPECT_EQ(keycapTexts(), expected) << "only the recording row changes";
        EXPECT_EQ(page().keycap(ShortcutAction::deleteItem)->accessibleDescription(), QStringLiteral("Recording"));
        EXPECT_EQ(page().restoreText(), QStringLiteral("Cancel Recording"));

        // A bare letter, then a combination another action holds: both refused, recording goes on.
        struct Refusal {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QString sentence;
        };
        // Three different grounds for a refusal: no modifier, a combination held by the search
        // action by default, and a reserved one. The sentences all differ, so a line left over
        // from the previous round would fail the text check.
        const Refusal refusals[] = {
            { Qt::Key_K, Qt::NoModifier, PlatformTexts::bareShortcutRefused() },
            { Qt::Key_F, Qt::ControlModifier,
                QStringLiteral("Already used by “Search your clipboard”. Choose another shortcut.") },
            { Qt::Key_C, Qt::ControlModifier,
                QStringLiteral("That shortcut is reserved for text editing, app commands or quick copy.") },
        };
        for (const Refusal& refusal : refusals) {
            SCOPED_TRACE(refusal.sentence.toStdString());
            press(refusal.key, refusal.modifiers);
            EXPECT_EQ(shortcuts->recording(), ShortcutAction::deleteItem);
            EXPECT_TRUE(page().errorLineShown());
            EXPECT_EQ(page().errorText()->text(), refusal.sentence);
            EXPECT_EQ(keycapTexts(), expected);
        }
        // The line came down from the top edge fading in, and sits in place.
        auto* slide = qobject_cast<SlidingRow*>(page().errorLine()->parentWidget());
        ASSERT_TRUE(slide);
        // Two waits are needed: the first for the slide to end, the second for the layout that
        // places the line and sizes its row afterwards.
        ASSERT_TRUE(QTest::qWaitFor([&] { return slide->reveal() == 1.0; }, 3000));
        // Laid out in place: the line at the top of its row, the row as tall as the line and its margins.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return page().errorLine()->y() == 0 && slide->height() >= page().errorLine()->height() + 24; },
            3000));
        EXPECT_EQ(page().errorLine()->y(), 0);
        EXPECT_GE(slide->height(), page().errorLine()->height() + 24);

        // The next click clears the line and moves the recording.
        QTest::mouseClick(page().keycap(ShortcutAction::save), Qt::LeftButton);
        // One click does three things: it clears the error, ends the recording on deleteItem and
        // starts one on save. As nothing was accepted for deleteItem, its keycap goes back to the
        // old key.
        EXPECT_FALSE(page().errorLineShown());
        EXPECT_EQ(shortcuts->recording(), ShortcutAction::save);
        EXPECT_EQ(page().keycapText(ShortcutAction::deleteItem), QStringLiteral("⌫"));

        // An accepted combination is stored and ends the recording.
        press(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_FALSE(shortcuts->recording());
        EXPECT_EQ(page().keycapText(ShortcutAction::save), QStringLiteral("Ctrl+Alt+D"));
        EXPECT_EQ(page().restoreText(), QStringLiteral("Restore Defaults"));
        EXPECT_TRUE(defaults.dataValue(ShortcutPreferences::storageKey)->contains("\"save\""));
    }

    TEST_F(ShortcutsPageTest, LeavingTheSectionOrClosingTheWindowEndsTheRecording)
    {
        int suspended = 0;
        int registered = 0;
        showShortcuts();
        // Both callbacks are set after the page is shown, so calls made while it was being built
        // are not counted. Returning true from registerGlobal means that the hot key was obtained.
        shortcuts->suspendGlobal = [&] { ++suspended; };
        shortcuts->registerGlobal = [&](const KeyShortcut&) {
            ++registered;
            return true;
        };
        // The open action is used because it is the one with a system-wide hot key. That key has
        // to be released during recording, or pressing it would trigger the action and not reach
        // the recorder.
        QTest::mouseClick(page().keycap(ShortcutAction::open), Qt::LeftButton);
        ASSERT_EQ(shortcuts->recording(), ShortcutAction::open);
        EXPECT_EQ(suspended, 1) << "the hot key rests while its combination is recorded";
        QTest::mouseClick(view->sidebar()->row(SettingsSection::privacy), Qt::LeftButton);
        EXPECT_FALSE(shortcuts->recording());
        // Exactly one registration: leaving the section must give the hot key back, and must not
        // do so twice when the page goes away as well.
        EXPECT_EQ(registered, 1) << "and is taken again when the recording ends";
        QTest::mouseClick(view->sidebar()->row(SettingsSection::shortcuts), Qt::LeftButton);
        ASSERT_TRUE(waitPastPostedEvents()); // the new page shows on the next turn of the event loop
        EXPECT_EQ(keycapTexts().first(), QStringLiteral("Alt+Shift+Space"));
        EXPECT_EQ(page().restoreText(), QStringLiteral("Restore Defaults"));

        // A fresh recording, this time ended by closing the window, since closing does not pass
        // through the sidebar.
        QTest::mouseClick(page().keycap(ShortcutAction::next), Qt::LeftButton);
        ASSERT_EQ(shortcuts->recording(), ShortcutAction::next);
        view->close();
        EXPECT_FALSE(shortcuts->recording()) << "a closed window records nothing";
    }

    TEST_F(ShortcutsPageTest, RestoreDefaultsKeepsTheBindingsWhenTheDefaultHotKeyIsTaken)
    {
        // One system-wide and one clipboard shortcut are changed, so the test can tell a full
        // refusal from a partial restore. On the keycaps command reads as Ctrl and option as Alt,
        // which makes this one "Ctrl+Alt+K".
        const KeyShortcut mine { 40, KeyShortcut::command | KeyShortcut::option, QStringLiteral("K") };
        ASSERT_TRUE(shortcuts->assign(mine, ShortcutAction::open));
        const KeyShortcut search { 3, KeyShortcut::command | KeyShortcut::shift, QStringLiteral("F") };
        ASSERT_TRUE(shortcuts->assign(search, ShortcutAction::search));
        showShortcuts();
        // Another program holds the default hot key.
        shortcuts->registerGlobal = [](const KeyShortcut& shortcut) {
            return !shortcut.sameKeys(ShortcutActions::defaultShortcut(ShortcutAction::open));
        };
        // Copies the stored bytes before the click. Comparing them afterwards shows that nothing
        // was written, which the keycap texts alone could not prove.
        const QByteArray storedBefore = *defaults.dataValue(ShortcutPreferences::storageKey);
        QTest::mouseClick(page().restoreButton(), Qt::LeftButton);
        // Restoring is all or nothing: only the hot key is refused, yet the search shortcut keeps
        // its changed value too.
        EXPECT_EQ(page().keycapText(ShortcutAction::open), QStringLiteral("Ctrl+Alt+K"));
        EXPECT_EQ(page().keycapText(ShortcutAction::search), QStringLiteral("Ctrl+Shift+F"));
        EXPECT_EQ(*defaults.dataValue(ShortcutPreferences::storageKey), storedBefore);
        EXPECT_TRUE(page().errorLineShown());
        EXPECT_EQ(page().errorText()->text(),
            QStringLiteral("The default global shortcut is unavailable. Your shortcuts were kept."));

        // Once the default is free, the same button puts all nine back.
        shortcuts->registerGlobal = [](const KeyShortcut&) { return true; };
        QTest::mouseClick(page().restoreButton(), Qt::LeftButton);
        EXPECT_FALSE(page().errorLineShown());
        EXPECT_EQ(keycapTexts(),
            QStringList({ "Alt+Shift+Space", "Ctrl+F", "←", "→", "Space", "↵", "Shift+↵", "Ctrl+S", "⌫" }));
    }

    // A keycap takes its recording look with the page's spring and gives it back the same way; under Reduce
    // Motion at once.
    TEST_F(ShortcutsPageTest, TheRecordingLookMovesWithTheSpringUnlessMotionIsReduced)
    {
        showShortcuts();
        SoftButton* save = page().keycap(ShortcutAction::save);
        // The look runs from 0.0 at rest to 1.0 while recording.
        EXPECT_DOUBLE_EQ(save->property("look").toReal(), 0.0);
        QTest::mouseClick(save, Qt::LeftButton);
        ASSERT_EQ(shortcuts->recording(), ShortcutAction::save);
        // Stops at the first value above zero, so that the check below 1.0 still meets the spring
        // on its way.
        ASSERT_TRUE(QTest::qWaitFor([&] { return save->property("look").toReal() > 0.0; }, 3000)) << "on its way";
        EXPECT_GT(save->property("look").toReal(), 0.0);
        EXPECT_LT(save->property("look").toReal(), 1.0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return save->property("look").toReal() == 1.0; }, 3000));
        QTest::mouseClick(page().restoreButton(), Qt::LeftButton); // "Cancel Recording"
        ASSERT_TRUE(QTest::qWaitFor([&] { return save->property("look").toReal() == 0.0; }, 3000));

        // From here the value is read right after each click, with no wait, so it has to jump
        // between 0.0 and 1.0.
        m_desktop.setReduceMotion(true);
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_DOUBLE_EQ(save->property("look").toReal(), 1.0);
        QTest::mouseClick(page().restoreButton(), Qt::LeftButton);
        EXPECT_DOUBLE_EQ(save->property("look").toReal(), 0.0);
    }

    TEST_F(ShortcutsPageTest, CancelRecordingEndsItWithoutAChange)
    {
        showShortcuts();
        QTest::mouseClick(page().keycap(ShortcutAction::copy), Qt::LeftButton);
        // A bare letter is refused and brings up the error line, so the cancel that follows has
        // two things to clear: the recording and the message.
        press(Qt::Key_K);
        ASSERT_TRUE(page().errorLineShown());
        QTest::mouseClick(page().restoreButton(), Qt::LeftButton);
        EXPECT_FALSE(shortcuts->recording());
        EXPECT_FALSE(page().errorLineShown());
        EXPECT_EQ(page().keycapText(ShortcutAction::copy), QStringLiteral("↵"));
        // Escape cancels too.
        QTest::mouseClick(page().keycap(ShortcutAction::copy), Qt::LeftButton);
        // Escape has no modifier either, yet it ends the recording where a bare K keeps it going,
        // so it must be handled before the check for bare keys.
        press(Qt::Key_Escape);
        EXPECT_FALSE(shortcuts->recording());
        EXPECT_EQ(page().keycapText(ShortcutAction::copy), QStringLiteral("↵"));
    }

} // namespace
} // namespace velmo::test
