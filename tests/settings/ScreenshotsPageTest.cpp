/*
 * Drives the screenshots switch, its folder row and the folder chooser, with a fake chooser that
 * holds a request until the test answers it. Turning the switch on without a stored folder opens a
 * request; only an answer that a bookmark can be made for stores the folder and turns the setting
 * on, while a cancel writes nothing. With a folder stored, the switch works by itself and the
 * button replaces the folder alone. The later tests cover answers that come late, folders that
 * have gone and the page's other switches.
 */
#include "settings/ScreenshotsPage.h"
#include "platform/freedesktop/LinuxFolderBookmark.h"
#include "settings/ScreenshotFolderChoice.h"
#include "support/FakeFileChoosers.h"
#include "theme/PillButton.h"
#include "theme/VelmoSwitch.h"

#include "SettingsFixture.h"

#include <QDir>
#include <QLabel>
#include <QTest>

namespace velmo::test {
namespace {

    class ScreenshotsPageTest : public SettingsFixture {
    protected:
        // customize is set here because makeView() calls it right before the view is built; a view
        // made earlier would lack these services. Both pointers lead to members of this fixture,
        // and the base TearDown() destroys the view before those members go.
        void SetUp() override
        {
            SettingsFixture::SetUp();
            QDir().mkpath(folder("Desktop"));
            QDir().mkpath(folder("Screenshots"));
            customize = [this](SettingsView::Services& services) {
                services.folderChooser = &choosers;
                services.bookmarks = &bookmarks;
            };
        }
        QString folder(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
        ScreenshotsPage& page()
        {
            auto* shots = qobject_cast<ScreenshotsPage*>(view->page());
            EXPECT_TRUE(shots);
            return *shots;
        }
        void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
        // The folder has to exist when this is called, since make() gives nothing for a missing
        // one and the result is dereferenced.
        void storeFolder(const char* name) { prefs->capture().setScreenshotFolder(*bookmarks.make(folder(name))); }

        FakeFileChoosers choosers;
        LinuxFolderBookmark bookmarks;
    };

    TEST_F(ScreenshotsPageTest, FirstUseAsksForTheFolderAndTurnsOnOnlyWhenOneIsChosen)
    {
        makeView(SettingsSection::screenshots).show();
        EXPECT_FALSE(page().screenshotsSwitch()->isChecked());
        EXPECT_FALSE(page().folderRowShown());

        // Cancelled: the switch stays off and nothing at all is written.
        QSignalSpy writes(prefs.get(), &Preferences::willChange);
        click(page().screenshotsSwitch());
        ASSERT_EQ(choosers.requests.size(), 1);
        EXPECT_TRUE(choosers.requests[0].folder);
        EXPECT_EQ(choosers.requests[0].prompt, QStringLiteral("Use Folder"));
        EXPECT_FALSE(page().screenshotsSwitch()->isChecked()) << "the switch waits for the folder";
        choosers.answer(std::nullopt);
        EXPECT_FALSE(prefs->capture().screenshots());
        // The key itself has to be absent: a stored false would read the same through the
        // preferences but would still be a write.
        EXPECT_FALSE(defaults.contains(QStringLiteral("screenshots"))) << "a cancel writes nothing";
        EXPECT_TRUE(writes.isEmpty());
        EXPECT_FALSE(page().folderRowShown());

        // A folder no bookmark can be made for (it vanished before the answer) counts as a cancel.
        click(page().screenshotsSwitch());
        choosers.answer(folder("Vanished"));
        EXPECT_TRUE(writes.isEmpty());
        EXPECT_FALSE(page().screenshotsSwitch()->isChecked());

        // Chosen: stored, switched on, and named in the row.
        click(page().screenshotsSwitch());
        // Answered requests leave the fake's list, so the one entry here is the current request,
        // the third of this test.
        ASSERT_EQ(choosers.requests.size(), 1);
        choosers.answer(folder("Desktop"));
        EXPECT_TRUE(prefs->capture().screenshots());
        ASSERT_TRUE(prefs->capture().screenshotFolder());
        EXPECT_EQ(bookmarks.resolve(*prefs->capture().screenshotFolder())->path, folder("Desktop"));
        EXPECT_TRUE(page().screenshotsSwitch()->isChecked());
        EXPECT_TRUE(page().folderRowShown());
        EXPECT_EQ(page().folderName()->text(), QStringLiteral("Desktop"));

        // Off keeps the folder; on again asks nothing.
        click(page().screenshotsSwitch());
        EXPECT_FALSE(prefs->capture().screenshots());
        // The row shows when the switch is on or a folder is stored. Here the folder alone keeps
        // it; a later test covers the switch alone, and at the start of this one, with neither, it
        // is hidden.
        EXPECT_TRUE(page().folderRowShown());
        EXPECT_EQ(page().folderName()->text(), QStringLiteral("Desktop"));
        click(page().screenshotsSwitch());
        EXPECT_TRUE(prefs->capture().screenshots());
        EXPECT_TRUE(choosers.requests.isEmpty());
    }

    // Two choosers answered in turn could leave a folder chosen and the switch off (the later cancel turned it
    // off again); a second request now brings the one chooser forward.
    TEST_F(ScreenshotsPageTest, OneChooserAtATimeASecondClickRaisesIt)
    {
        makeView(SettingsSection::screenshots).show();
        click(page().screenshotsSwitch());
        click(page().screenshotsSwitch());
        EXPECT_EQ(choosers.requests.size(), 1);
        EXPECT_EQ(choosers.raises, 1);
        EXPECT_TRUE(ScreenshotFolderChoice::of(*view).isOpen());
        choosers.answer(folder("Screenshots"));
        EXPECT_TRUE(prefs->capture().screenshots());
        EXPECT_FALSE(ScreenshotFolderChoice::of(*view).isOpen());

        // "Choose…" twice, then cancelled: the folder before stays, the switch too.
        click(page().chooseButton());
        click(page().chooseButton());
        EXPECT_EQ(choosers.requests.size(), 1);
        // The count runs on from the first half of the test: one raise there and one here.
        EXPECT_EQ(choosers.raises, 2);
        QSignalSpy writes(prefs.get(), &Preferences::changed);
        choosers.answer(std::nullopt);
        EXPECT_TRUE(writes.isEmpty());
        EXPECT_TRUE(prefs->capture().screenshots());
        EXPECT_EQ(page().folderName()->text(), QStringLiteral("Screenshots"));

        // "Choose…" replaces the folder and never touches the switch.
        click(page().screenshotsSwitch());
        // The click above turned the switch off without a chooser, as a folder was stored.
        // Choosing another now must leave it off, unlike a choice that the switch itself asked
        // for.
        click(page().chooseButton());
        choosers.answer(folder("Desktop"));
        EXPECT_FALSE(prefs->capture().screenshots());
        EXPECT_EQ(page().folderName()->text(), QStringLiteral("Desktop"));
    }

    TEST_F(ScreenshotsPageTest, AChooserThatWentAwayUnansweredIsShownAgain)
    {
        makeView(SettingsSection::screenshots).show();
        click(page().screenshotsSwitch());
        choosers.requests.clear(); // closed without an answer
        click(page().screenshotsSwitch());
        // A new request has to appear: raising the one that is gone would leave the user with
        // nothing to answer.
        ASSERT_EQ(choosers.requests.size(), 1);
        choosers.answer(folder("Desktop"));
        EXPECT_TRUE(prefs->capture().screenshots());
    }

    TEST_F(ScreenshotsPageTest, AnAnswerAfterLeavingTheSectionIsStillStored)
    {
        makeView(SettingsSection::screenshots).show();
        click(page().screenshotsSwitch());
        // The request is still open when the section changes, so storing the answer cannot depend
        // on the Screenshots page being current.
        view->showSection(SettingsSection::general);
        choosers.answer(folder("Screenshots"));
        EXPECT_TRUE(prefs->capture().screenshots());
        view->showSection(SettingsSection::screenshots);
        EXPECT_EQ(page().folderName()->text(), QStringLiteral("Screenshots"));
    }

    TEST_F(ScreenshotsPageTest, AFolderThatIsGoneOrNeverChosenReadsNoFolderChosen)
    {
        make();
        QDir().mkpath(folder("Shots"));
        storeFolder("Shots");
        prefs->capture().setScreenshots(true);
        // Removed only after its bookmark was stored, which needs the folder, and before the view
        // opens, so the page meets a bookmark that leads nowhere.
        ASSERT_TRUE(QDir(folder("Shots")).removeRecursively());
        makeView(SettingsSection::screenshots).show();
        EXPECT_TRUE(page().folderRowShown());
        EXPECT_EQ(page().folderName()->text(), QStringLiteral("No folder chosen"));
        EXPECT_TRUE(page().screenshotsSwitch()->isChecked()) << "the switch keeps its value";

        // On, but no folder stored (written elsewhere): the row shows with the same words.
        prefs->capture().setScreenshotFolder(std::nullopt);
        // The preference changes while the view is open, so the row has to follow it without the
        // view being built again.
        EXPECT_TRUE(page().folderRowShown());
        EXPECT_EQ(page().folderName()->text(), QStringLiteral("No folder chosen"));
        // Bytes that are no bookmark at all read the same way.
        prefs->capture().setScreenshotFolder(QByteArray("\xff\x00garbage", 9));
        EXPECT_EQ(page().folderName()->text(), QStringLiteral("No folder chosen"));
    }

    TEST_F(ScreenshotsPageTest, TheClipboardAndNoticeSwitchesChangeOnlyTheirOwnSettings)
    {
        makeView(SettingsSection::screenshots, true).show();
        EXPECT_FALSE(page().screenshotsSwitch()->isEnabled()) << "greyed out in the design preview";
        EXPECT_TRUE(page().toastSwitch()->isChecked()) << "absent means on";
        // The two defaults differ, so one click each gives opposite results: the clipboard setting
        // goes from off to on, the notice from on to off.
        click(page().clipboardSwitch());
        click(page().toastSwitch());
        EXPECT_TRUE(prefs->capture().screenshotToClipboard());
        EXPECT_FALSE(prefs->notices().screenshotToast());
        EXPECT_FALSE(prefs->capture().screenshots());
        EXPECT_TRUE(choosers.requests.isEmpty());
        EXPECT_TRUE(page().footnote()->text().endsWith(QStringLiteral("Velmo only reads the folder you choose.")));
    }

} // namespace
} // namespace velmo::test
