/*
 * Checks the privacy section: the list of ignored applications with its chooser and row
 * animations, the privacy switches, the key access status and the button that reveals the history
 * folder. The list is stored as one text with an ID per line, and the tests follow it from that
 * text to the rows, and in places on to the clipboard monitor and through a restart. Desktop
 * entries come from a temporary folder set through the XDG variables, and customize puts a
 * counting trust and a fake opener into the view, so both must be in place before the page is
 * made.
 */
#include "settings/PrivacyPage.h"
#include "app/model/CaptureRoad.h"
#include "capture/ClipboardMonitor.h"
#include "model/CapturePolicy.h"
#include "platform/DesktopFiles.h"
#include "platform/PlatformTexts.h"
#include "settings/ApplicationChooser.h"
#include "settings/IgnoredApps.h"
#include "settings/RemoveButton.h"
#include "settings/SettingsSidebar.h"
#include "settings/SlidingRow.h"
#include "settings/SlidingRows.h"
#include "support/FakeDesktopOpener.h"
#include "theme/PermissionStatus.h"
#include "theme/PillButton.h"
#include "theme/SettingText.h"
#include "theme/SoftButton.h"
#include "theme/VelmoSwitch.h"

#include "SettingsFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <fstream>
#include <sys/stat.h>

namespace velmo::test {
namespace {

    // Trust as the test sets it, counting how often it is looked at.
    class PrivacyCountingTrust final : public FakeAccessibility {
    public:
        bool isTrusted() override
        {
            // Counted on each call, whatever the answer, so a look that finds nothing new still
            // shows.
            ++checks;
            return FakeAccessibility::isTrusted();
        }
        int checks = 0;
    };

    // The desktop's application folders point into the test's own folder, where the test installs entries.
    class PrivacyPageTest : public SettingsFixture {
    protected:
        void SetUp() override
        {
            SettingsFixture::SetUp();
            // Saved before they are overwritten, so TearDown() can put them back for other tests
            // in this process.
            m_savedDataHome = qgetenv("XDG_DATA_HOME");
            m_savedDataDirs = qgetenv("XDG_DATA_DIRS");
            qputenv("XDG_DATA_HOME", QFile::encodeName(apps.filePath(QStringLiteral("home"))));
            // With both variables redirected, applications installed on the machine that runs the
            // tests cannot appear in names or in the chooser.
            qputenv("XDG_DATA_DIRS", QFile::encodeName(apps.filePath(QStringLiteral("system"))));
            QDir().mkpath(applications());
        }
        void TearDown() override
        {
            // The fixture is taken down while the variables still point to the test's folders. A
            // variable that was unset comes back empty, which the XDG base directory rules treat
            // as unset.
            SettingsFixture::TearDown();
            qputenv("XDG_DATA_HOME", m_savedDataHome);
            qputenv("XDG_DATA_DIRS", m_savedDataDirs);
        }
        QString applications() const { return apps.filePath(QStringLiteral("system/applications")); }
        // Installs a desktop entry below the system applications folder.
        QString install(const QString& relative, const QByteArray& contents)
        {
            const QString path = applications() + QLatin1Char('/') + relative;
            // Creates the folders in between for nested entries such as "vendor/tool.desktop".
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // The file is flushed and closed as it leaves scope, so the entry is complete when the
            // path is returned.
            file.write(contents);
            return path;
        }
        PrivacyPage& page()
        {
            PrivacyPage* privacy = view->privacyPage();
            EXPECT_TRUE(privacy);
            return *privacy;
        }
        PrivacyPage& showPrivacy(bool demo = false)
        {
            // Must be set before makeView(), which applies it to the services of the new view. The
            // two pointers refer to members of this fixture and stay valid as long as it does.
            customize = [this](SettingsView::Services& services) {
                services.trust = &counting;
                services.opener = &opener;
            };
            makeView(SettingsSection::privacy, demo).show();
            return page();
        }

        TempDir apps;
        FakeDesktopOpener opener;
        PrivacyCountingTrust counting;
        QByteArray m_savedDataHome;
        QByteArray m_savedDataDirs;
    };

    TEST_F(PrivacyPageTest, TheDefaultPasswordManagersAreListedSortedByIDWithTheirNames)
    {
        showPrivacy();
        // Linux desktop IDs (window classes for prompts without an entry), each application once.
        EXPECT_EQ(page().ignoredIDs(),
            QStringList({ "1password", "bitwarden", "com.bitwarden.desktop", "gcr-prompter", "org.gnome.World.Secrets",
                "org.gnome.seahorse.Application", "org.kde.kwalletmanager5", "org.keepassxc.KeePassXC",
                "pinentry-gtk-2", "pinentry-qt" }));
        const QStringList names = page().ignoredNames();
        EXPECT_EQ(names,
            QStringList({ "1Password", "Bitwarden", "Bitwarden (Flatpak)", "GNOME password prompt", "Secrets",
                "Passwords and Keys", "KWalletManager", "KeePassXC", "Pinentry (GTK)", "Pinentry (Qt)" }));
        EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << "no name twice";
        // The accessible name tells the otherwise equal buttons apart for a screen reader,
        // including the two Bitwarden rows; the tooltip stays general.
        EXPECT_EQ(page().removeButton(QStringLiteral("com.bitwarden.desktop"))->accessibleName(),
            QStringLiteral("Stop ignoring Bitwarden (Flatpak)"));
        EXPECT_EQ(page().removeButton(QStringLiteral("bitwarden"))->toolTip(), QStringLiteral("Stop ignoring"));
    }

    TEST_F(PrivacyPageTest, AListStoredWithEarlierDefaultsKeepsItsNamesAndItsEffect)
    {
        // No desktop entry is installed for these IDs, so their readable names must come from the
        // program itself.
        defaults.setValue(QStringLiteral("excludedApps"),
            QStringLiteral("com.1password.1password\ncom.agilebits.onepassword7\ncom.apple.Passwords\n"
                           "org.keepassxc.keepassxc"));
        showPrivacy();
        EXPECT_EQ(page().ignoredNames(), QStringList({ "1Password", "1Password 7", "Passwords", "KeePassXC" }));
        // Taken from the running monitor, so the check covers the way from the stored text to the
        // decision about a copy.
        const QSet<QString> excluded = model->capture().monitor().excludedApps();
        EXPECT_TRUE(excluded.contains(QStringLiteral("com.agilebits.onepassword7")));
        EXPECT_FALSE(CapturePolicy::permits(
            { QStringLiteral("public.utf8-plain-text") }, QStringLiteral("org.keepassxc.KeePassXC"), excluded))
            << "a stored ID still compares without case";
    }

    TEST_F(PrivacyPageTest, AnInstalledEntryGivesItsNameAndAnUnknownIDStandsForItself)
    {
        // The file name without ".desktop" is the application's ID. Its Name line must win over
        // the program's own name for the same ID, plain "KeePassXC".
        install(QStringLiteral("org.keepassxc.keepassxc.desktop"),
            "[Desktop Entry]\nType=Application\nName=KeePassXC Password Safe\nExec=keepassxc\n");
        // Stored out of order on purpose: the page lists net.example.Gone first, since it sorts by
        // ID. With no entry and no known name, that ID is shown as it is.
        defaults.setValue(QStringLiteral("excludedApps"), QStringLiteral("org.keepassxc.keepassxc\nnet.example.Gone"));
        showPrivacy();
        EXPECT_EQ(page().ignoredNames(), QStringList({ "net.example.Gone", "KeePassXC Password Safe" }));
    }

    TEST_F(PrivacyPageTest, RemovingTheLastStoresAnEmptyListAndTheDefaultsDoNotReturn)
    {
        showPrivacy();
        // A copy taken before the first click, since each removal changes the list the page
        // returns.
        const QStringList ids = page().ignoredIDs();
        for (const QString& id : ids) {
            // The button is looked up again for each ID, as the rows change with every removal.
            ASSERT_TRUE(page().removeButton(id));
            QTest::mouseClick(page().removeButton(id), Qt::LeftButton);
        }
        EXPECT_TRUE(page().ignoredIDs().isEmpty());
        EXPECT_EQ(defaults.stringValue(QStringLiteral("excludedApps")), QString(""));
        EXPECT_FALSE(page().addButton()->isHidden()) << "the card keeps its button";

        // The next start reads the empty list, not the defaults.
        view.reset();
        model.reset();
        make();
        EXPECT_EQ(model->captureSwitch().excludedText(), QString());
        showPrivacy();
        EXPECT_TRUE(page().ignoredIDs().isEmpty());
    }

    TEST_F(PrivacyPageTest, AnAddedApplicationTakesItsSortedPlaceOnce)
    {
        defaults.setValue(
            QStringLiteral("excludedApps"), QStringLiteral("com.bitwarden.desktop\norg.keepassxc.keepassxc"));
        install(QStringLiteral("dev.zed.Zed.desktop"), "[Desktop Entry]\nType=Application\nName=Zed\n");
        showPrivacy();
        ASSERT_TRUE(page().ignoreApplication(QStringLiteral("dev.zed.Zed")));
        // The new ID lands between its neighbours and not at the end: "com" before "dev" before
        // "org".
        EXPECT_EQ(
            page().ignoredIDs(), QStringList({ "com.bitwarden.desktop", "dev.zed.Zed", "org.keepassxc.keepassxc" }));
        EXPECT_EQ(page().ignoredNames().at(1), QStringLiteral("Zed"));
        // Adding an application that is already listed counts as success, so a caller cannot take
        // true to mean that the list grew.
        ASSERT_TRUE(page().ignoreApplication(QStringLiteral("dev.zed.Zed")));
        EXPECT_EQ(page().ignoredIDs().size(), 3) << "already ignored: unchanged";
        // Neither a dot nor an installed entry is required; a plain name like this one is accepted
        // too.
        ASSERT_TRUE(page().ignoreApplication(QStringLiteral("vendor-tool")));
        EXPECT_EQ(model->captureSwitch().excludedText(),
            QStringLiteral("com.bitwarden.desktop\ndev.zed.Zed\norg.keepassxc.keepassxc\nvendor-tool"));
    }

    TEST_F(PrivacyPageTest, MalformedApplicationsAreRefusedAndChangeNothing)
    {
        showPrivacy();
        const QString before = model->captureSwitch().excludedText();
        // IDs are stored one per line, so a line break inside one would turn it into two entries.
        // Others hold path separators, spaces or badly placed dots. The last is made of harmless
        // letters and is refused for its length of 256 alone.
        for (const QString& id : { QStringLiteral(""), QStringLiteral("two\nlines"), QStringLiteral("../etc"),
                 QStringLiteral("a/b"), QStringLiteral("with space"), QStringLiteral("a..b"), QStringLiteral(".hidden"),
                 QStringLiteral("foo."), QStringLiteral("app\n"), QString(256, 'a') }) {
            SCOPED_TRACE(id.toStdString());
            // Refused at both levels: with() gives no new list, and the page passes the refusal on
            // without touching the stored text.
            EXPECT_FALSE(IgnoredApps::with(before, id));
            EXPECT_FALSE(page().ignoreApplication(id));
            EXPECT_EQ(model->captureSwitch().excludedText(), before);
        }
        // For a valid ID, with() returns the whole new list as text, which here is just the one
        // ID.
        EXPECT_EQ(IgnoredApps::with(QString(), QStringLiteral("org.gnome.gedit")), QStringLiteral("org.gnome.gedit"));
        EXPECT_EQ(IgnoredApps::with(before, QStringLiteral("org.keepassxc.KeePassXC")), before)
            << "IDs compare without case";
    }

    // "Add App…" opens the same chooser of installed applications as the Rules page, over the private
    // application folders: one at a time, and its pick counts after the section changed.
    TEST_F(PrivacyPageTest, TheChooserOfInstalledApplicationsIgnoresItsPickEvenAfterTheSectionChanged)
    {
        install(QStringLiteral("dev.zed.Zed.desktop"), "[Desktop Entry]\nType=Application\nName=Zed\n");
        install(QStringLiteral("vendor/tool.desktop"), "[Desktop Entry]\nType=Application\nName=Vendor Tool\n");
        // Correct apart from its size: the filler is one long comment line, so it is the 10 MiB
        // that keep the entry out of the list.
        install(QStringLiteral("huge.desktop"),
            QByteArray("[Desktop Entry]\nType=Application\nName=Huge\n") + QByteArray(10 * 1024 * 1024, '#'));
        static const char binary[] = "[Desktop Entry]\nType=Application\nName=B\0in\n";
        // sizeof counts the terminating zero, which is taken off, while the zero inside the name
        // stays. Built from the bare pointer, the array would end at "Name=B" and the entry would
        // look valid.
        install(QStringLiteral("binary.desktop"), QByteArray(binary, sizeof binary - 1));
        defaults.setValue(QStringLiteral("excludedApps"), QString());
        showPrivacy();
        QTest::mouseClick(page().addButton(), Qt::LeftButton);
        // A QPointer turns null when its object is deleted, so the later check for the chooser
        // really tests that it is still alive.
        QPointer<ApplicationChooser> chooser = page().appChooser();
        ASSERT_TRUE(chooser);
        EXPECT_EQ(chooser->chooseButton()->text(), QStringLiteral("Ignore App"));
        EXPECT_EQ(chooser->windowTitle(), PlatformTexts::ignoreAppChooserTitle());
        EXPECT_FALSE(chooser->isModal());
        // Vendor Tool comes before Zed by name, although by ID "dev" would precede "vendor". The
        // ID of an entry in a subfolder joins the parts with a dash: vendor/tool.desktop becomes
        // vendor-tool.
        EXPECT_EQ(chooser->shownIDs(), QStringList({ "vendor-tool", "dev.zed.Zed" }))
            << "by name; the huge and the binary entries are skipped";
        QTest::mouseClick(page().addButton(), Qt::LeftButton);
        EXPECT_EQ(view->findChildren<ApplicationChooser*>().size(), 1) << "a second press raises the open one";

        // Changing the section takes the page away while the chooser is open.
        QTest::mouseClick(view->sidebar()->row(SettingsSection::about), Qt::LeftButton);
        ASSERT_TRUE(chooser) << "the chooser outlives the page";
        QTest::mouseClick(view->sidebar()->row(SettingsSection::privacy), Qt::LeftButton);
        QTest::mouseClick(page().addButton(), Qt::LeftButton);
        EXPECT_EQ(view->findChildren<ApplicationChooser*>().size(), 1) << "the page made again raises it too";
        EXPECT_EQ(page().appChooser(), chooser.data());
        // Leaves the privacy section once more, so the pick below is made with no page there to
        // receive it and must still reach the stored list.
        QTest::mouseClick(view->sidebar()->row(SettingsSection::about), Qt::LeftButton);
        // Typing narrows the list to Zed, which is what the button then takes.
        QTest::keyClicks(chooser->searchField(), QStringLiteral("zed"));
        QTest::mouseClick(chooser->chooseButton(), Qt::LeftButton);
        EXPECT_EQ(model->captureSwitch().excludedText(), QStringLiteral("dev.zed.Zed"));

        // Cancelled: nothing changes. (The answered chooser, not yet deleted, opens no way to a new one.)
        QTest::mouseClick(view->sidebar()->row(SettingsSection::privacy), Qt::LeftButton);
        QTest::mouseClick(page().addButton(), Qt::LeftButton);
        ASSERT_TRUE(page().appChooser());
        page().appChooser()->reject();
        EXPECT_EQ(model->captureSwitch().excludedText(), QStringLiteral("dev.zed.Zed"));
    }

    // The peak resident memory of this process in KiB since it was last reset.
    long privacyPeakKiB()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            // For a line such as "VmHWM:   5120 kB", mid(6) drops the label, trimming removes the
            // padding and the first word gives 5120. A result of 0 means that no reading was
            // found.
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLong();
        }
        return 0;
    }

    // Pictures that entries name by their path come at the size shown, decoded off the GUI thread, without
    // holding a large picture whole; a path that is no picture keeps the placeholder.
    TEST_F(PrivacyPageTest, TheChoosersPicturesAreDecodedAtTheirShownSizeOffTheGuiThread)
    {
        const QString large = apps.filePath(QStringLiteral("large.png"));
        {
            // Four bytes a pixel make 6000 x 6000 x 4 = 144,000,000 bytes, about 137 MiB. The
            // block frees the picture before the memory is measured.
            QImage picture(6000, 6000, QImage::Format_RGB32);
            picture.fill(QColor(200, 40, 90));
            ASSERT_TRUE(picture.save(large, "png"));
        }
        const QString fifo = apps.filePath(QStringLiteral("fifo.png"));
        // Opening a FIFO for reading blocks until someone writes to it, and nobody does here. A
        // loader that simply opened the path would hang, and iconsLoaded would not arrive in time.
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        install(QStringLiteral("big.desktop"),
            "[Desktop Entry]\nType=Application\nName=Big\nIcon=" + large.toUtf8() + "\n");
        install(QStringLiteral("pipe.desktop"),
            "[Desktop Entry]\nType=Application\nName=Pipe\nIcon=" + fifo.toUtf8() + "\n");
        // Writing 5 to clear_refs makes Linux set the peak back to the present use; otherwise the
        // picture created above would hide any later rise. The temporary stream closes at the end
        // of the statement, which sends the write out.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = privacyPeakKiB();
        ApplicationChooser chooser(QStringLiteral("Ignore App"), DesktopFiles::applicationFolders());
        // Big comes before Pipe by name, so it is item 0. Icons with the same cache key share
        // their contents, so equal keys here mean that both still show the placeholder. Read
        // before the event loop runs again, when finished pictures can come in.
        const qint64 placeholder = chooser.list()->item(0)->icon().cacheKey();
        EXPECT_EQ(chooser.list()->item(1)->icon().cacheKey(), placeholder) << "nothing decoded on the GUI thread";
        QSignalSpy loaded(&chooser, &ApplicationChooser::iconsLoaded);
        ASSERT_TRUE(loaded.wait(30'000));
        // The limit is 48 MiB, about a third of the whole picture, so decoding it in full even for
        // a moment would go over it.
        EXPECT_LT(privacyPeakKiB() - before, 48 * 1024) << "KiB: a 6000 x 6000 picture is 137 MiB whole";
        const QListWidgetItem* big = chooser.list()->item(0);
        ASSERT_EQ(big->data(Qt::UserRole).toString(), QStringLiteral("big"));
        // pixmap(64) gives at most 64 pixels a side. The picture has one colour and PNG loses
        // nothing, so the centre must still have that colour after scaling.
        const QImage shown = big->icon().pixmap(64).toImage();
        EXPECT_LE(shown.width(), 64);
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(200, 40, 90));
        EXPECT_NE(big->icon().cacheKey(), placeholder);
        EXPECT_EQ(chooser.list()->item(1)->icon().cacheKey(), placeholder) << "a FIFO is no picture";
    }

    // A removed row slides up and fades while the rows below close the gap; an added one comes down from the top
    // edge fading in; under Reduce Motion both happen at once.
    TEST_F(PrivacyPageTest, RowsSlideInAndOutAndAreInstantUnderReduceMotion)
    {
        defaults.setValue(QStringLiteral("excludedApps"), QStringLiteral("a.one\nb.two\nc.three"));
        showPrivacy();
        // A removed row leaves ignoredIDs() at once, but its widget stays until the animation
        // ends. This finds the widgets on their way out.
        auto leaving = [this] {
            QList<SlidingRow*> found;
            for (SlidingRow* slide : page().ignoredRows()->findChildren<SlidingRow*>())
                if (slide->isLeaving())
                    found.append(slide);
            return found;
        };
        // The height with three rows in place, compared again after one has gone and come back.
        const int fullHeight = page().ignoredRows()->height();
        QTest::mouseClick(page().removeButton(QStringLiteral("b.two")), Qt::LeftButton);
        EXPECT_EQ(page().ignoredIDs(), QStringList({ "a.one", "c.three" }));
        ASSERT_EQ(leaving().size(), 1);
        // The row is deleted once it has closed, so it is held through a pointer that turns null
        // by itself.
        QPointer<SlidingRow> going = leaving().first();
        // Stops when the row starts to move or is already gone; testing for null first keeps
        // reveal() from being called on a deleted row. The assertion after it tells the two
        // outcomes apart.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !going || going->reveal() < 1.0; }, 3000)) << "on its way";
        ASSERT_TRUE(going);
        // reveal() goes from 1 for fully open to 0 for closed, so a value strictly between them
        // shows the row in motion.
        EXPECT_GT(going->reveal(), 0.0);
        EXPECT_LT(going->reveal(), 1.0);
        EXPECT_LT(going->row()->y(), 0) << "it slides up under the row above";
        ASSERT_TRUE(going->graphicsEffect()) << "and fades";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !going; }, 3000)) << "gone once closed";
        EXPECT_FALSE(page().ignoredRows()->isMoving());
        EXPECT_LT(page().ignoredRows()->height(), fullHeight);

        ASSERT_TRUE(page().ignoreApplication(QStringLiteral("b.two")));
        // Each row sits inside a SlidingRow, reached here as its parent. Index 1 is the sorted
        // place of b.two, between a.one and c.three.
        QPointer<SlidingRow> coming = qobject_cast<SlidingRow*>(page().ignoredRows()->rows().at(1)->parentWidget());
        ASSERT_TRUE(coming);
        // Read right after adding, before the event loop can carry the animation on.
        EXPECT_LT(coming->reveal(), 0.5) << "it starts closed";
        EXPECT_TRUE(QTest::qWaitFor([&] { return coming->reveal() == 1.0; }, 3000));
        EXPECT_FALSE(coming->graphicsEffect()) << "a row in place draws plainly";
        EXPECT_EQ(coming->row()->y(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return page().ignoredRows()->height() == fullHeight; }, 3000))
            << page().ignoredRows()->height() << " for " << fullHeight;

        // Switched while the page is open, so the rows must heed the change without being made
        // again.
        m_desktop.setReduceMotion(true);
        QTest::mouseClick(page().removeButton(QStringLiteral("a.one")), Qt::LeftButton);
        // Deferred deletions wait for the event loop, which does not run here. Without this call a
        // row already given up could still be found as a child.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(leaving().isEmpty()) << "gone at once";
        EXPECT_EQ(page().ignoredRows()->findChildren<SlidingRow*>().size(), 2);
        ASSERT_TRUE(page().ignoreApplication(QStringLiteral("a.one")));
        EXPECT_EQ(qobject_cast<SlidingRow*>(page().ignoredRows()->rows().at(0)->parentWidget())->reveal(), 1.0)
            << "there at once";
    }

    TEST_F(PrivacyPageTest, ScreenSharingShowsTheStoredChoiceDisabledWithWhyAndLinkPreviewsRestInTheDemo)
    {
        // Stored as on, so the checks tell a disabled switch that shows the stored choice from one
        // that merely shows off.
        defaults.setValue(QStringLiteral("hideFromScreenSharing"), true);
        showPrivacy();
        EXPECT_TRUE(page().screenSharingSwitch()->isChecked());
        EXPECT_FALSE(page().screenSharingSwitch()->isEnabled()) << "X11 cannot keep a window out of a capture";
        EXPECT_EQ(page().screenSharingText()->detail()->text(), PlatformTexts::screenSharingDetail());
        EXPECT_TRUE(page().linkPreviewsSwitch()->isEnabled());
        // Both this switch and the one for link previews start off, so a single click each must
        // store true.
        QTest::mouseClick(page().sensitiveSwitch(), Qt::LeftButton);
        EXPECT_TRUE(prefs->capture().storeSensitive());
        QTest::mouseClick(page().linkPreviewsSwitch(), Qt::LeftButton);
        EXPECT_TRUE(prefs->shelf().linkPreviews());
        // The view goes before its model, and make(true) builds the demo's model. There link
        // previews are disabled, while the switch for sensitive contents can still be used.
        view.reset();
        model.reset();
        make(true);
        showPrivacy(true);
        EXPECT_FALSE(page().linkPreviewsSwitch()->isEnabled());
        EXPECT_TRUE(page().sensitiveSwitch()->isEnabled());
    }

    // Key access is the window's one state: the page shows it, its button asks the window, and the window's
    // re-check every 1.5 s is the only one (no second timer of the page's own).
    TEST_F(PrivacyPageTest, KeyAccessFollowsTheWindowsOneRecheck)
    {
        counting.trusted = false;
        showPrivacy();
        EXPECT_TRUE(page().clipboardStatus()->granted()) << "any X client reads the clipboard";
        ASSERT_FALSE(page().accessibilityStatus()->granted());
        QTest::mouseClick(page().accessibilityStatus()->allowButton(), Qt::LeftButton);
        EXPECT_EQ(counting.requests, 1) << "the program explains what is missing";
        // Taken after the click, so looks made while the page opened or the button was pressed do
        // not count.
        const int checks = counting.checks;
        counting.trusted = true;
        // The ticks fall at 1500 and 3000 ms of the scheduler's time. 1400 is just before the
        // first, 200 more make 1600 and pass it once, and the last 1500 lead to 3100 and pass the
        // second.
        scheduler.advance(std::chrono::milliseconds(1400));
        EXPECT_FALSE(page().accessibilityStatus()->granted());
        EXPECT_EQ(counting.checks, checks) << "no look of the page's own in between";
        scheduler.advance(std::chrono::milliseconds(200));
        EXPECT_TRUE(page().accessibilityStatus()->granted());
        EXPECT_TRUE(view->accessibilityTrusted());
        EXPECT_EQ(counting.checks - checks, 1) << "one look per tick";
        counting.trusted = false;
        scheduler.advance(std::chrono::milliseconds(1500));
        EXPECT_FALSE(page().accessibilityStatus()->granted()) << "taken back: shown again within a tick";
    }

    // The history folder is the store's own, wherever that is (the demo's temporary folder too), not the
    // standard path worked out again.
    TEST_F(PrivacyPageTest, ShowInFolderNamesTheFolderTheHistoryFileIsIn)
    {
        for (bool demo : { false, true }) {
            SCOPED_TRACE(demo ? "demo" : "regular");
            // The view and model of the previous pass, or of the fixture, go before make() builds
            // new ones in the mode under test.
            view.reset();
            model.reset();
            make(demo);
            showPrivacy(demo);
            EXPECT_EQ(page().revealButton()->text(), PlatformTexts::revealInFileManager());
            // The opener outlives both passes, so the folder recorded by the first must not be
            // counted in the second.
            opener.revealed.clear();
            QTest::mouseClick(page().revealButton(), Qt::LeftButton);
            ASSERT_EQ(opener.revealed.size(), 1);
            // The folder must match the one derived from the store's path and the fixture's
            // temporary folder. The standard location, which here follows the redirected
            // XDG_DATA_HOME, must differ, or a path worked out afresh would go unnoticed.
            EXPECT_EQ(opener.revealed.first(), QFileInfo(store->path()).absolutePath());
            EXPECT_EQ(opener.revealed.first(), dir.path());
            EXPECT_NE(opener.revealed.first(),
                QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Velmo"));
        }
    }

} // namespace
} // namespace velmo::test
