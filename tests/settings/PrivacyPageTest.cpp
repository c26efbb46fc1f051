#include "settings/PrivacyPage.h"
#include "platform/PlatformTexts.h"
#include "settings/IgnoredApps.h"
#include "settings/SettingsSidebar.h"
#include "support/FakeDesktopOpener.h"
#include "theme/PermissionStatus.h"
#include "theme/PillButton.h"
#include "theme/SettingText.h"
#include "theme/SoftButton.h"
#include "theme/VelmoSwitch.h"

#include "SettingsFixture.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

namespace velmo::test {
namespace {

    // The desktop's application folders point into the test's own folder, where the test installs entries.
    class PrivacyPageTest : public SettingsFixture {
    protected:
        void SetUp() override
        {
            SettingsFixture::SetUp();
            m_savedDataHome = qgetenv("XDG_DATA_HOME");
            m_savedDataDirs = qgetenv("XDG_DATA_DIRS");
            qputenv("XDG_DATA_HOME", QFile::encodeName(apps.filePath(QStringLiteral("home"))));
            qputenv("XDG_DATA_DIRS", QFile::encodeName(apps.filePath(QStringLiteral("system"))));
            QDir().mkpath(applications());
        }
        void TearDown() override
        {
            SettingsFixture::TearDown();
            qputenv("XDG_DATA_HOME", m_savedDataHome);
            qputenv("XDG_DATA_DIRS", m_savedDataDirs);
        }
        QString applications() const { return apps.filePath(QStringLiteral("system/applications")); }
        // Installs a desktop entry below the system applications folder.
        QString install(const QString& relative, const QByteArray& contents)
        {
            const QString path = applications() + QLatin1Char('/') + relative;
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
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
            customize = [this](SettingsView::Services& services) {
                services.trust = &trust;
                services.opener = &opener;
            };
            makeView(SettingsSection::privacy, demo).show();
            return page();
        }

        TempDir apps;
        FakeDesktopOpener opener;
        QByteArray m_savedDataHome;
        QByteArray m_savedDataDirs;
    };

    TEST_F(PrivacyPageTest, TheDefaultPasswordManagersAreListedSortedByIDWithTheirNames)
    {
        showPrivacy();
        EXPECT_EQ(page().ignoredIDs(),
            QStringList({ "1password", "bitwarden", "com.1password.1password", "com.agilebits.onepassword7",
                "com.apple.Passwords", "com.bitwarden.desktop", "org.keepassxc.keepassxc" }));
        EXPECT_EQ(page().ignoredNames(),
            QStringList(
                { "1Password", "Bitwarden", "1Password", "1Password 7", "Passwords", "Bitwarden", "KeePassXC" }));
        EXPECT_EQ(page().removeButton(QStringLiteral("com.bitwarden.desktop"))->accessibleName(),
            QStringLiteral("Stop ignoring Bitwarden"));
        EXPECT_EQ(page().removeButton(QStringLiteral("bitwarden"))->toolTip(), QStringLiteral("Stop ignoring"));
    }

    TEST_F(PrivacyPageTest, AnInstalledEntryGivesItsNameAndAnUnknownIDStandsForItself)
    {
        install(QStringLiteral("org.keepassxc.keepassxc.desktop"),
            "[Desktop Entry]\nType=Application\nName=KeePassXC Password Safe\nExec=keepassxc\n");
        defaults.setValue(QStringLiteral("excludedApps"), QStringLiteral("org.keepassxc.keepassxc\nnet.example.Gone"));
        showPrivacy();
        EXPECT_EQ(page().ignoredNames(), QStringList({ "net.example.Gone", "KeePassXC Password Safe" }));
    }

    TEST_F(PrivacyPageTest, RemovingTheLastStoresAnEmptyListAndTheDefaultsDoNotReturn)
    {
        showPrivacy();
        const QStringList ids = page().ignoredIDs();
        for (const QString& id : ids)
            QTest::mouseClick(page().removeButton(id), Qt::LeftButton);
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
        const QString zed
            = install(QStringLiteral("dev.zed.Zed.desktop"), "[Desktop Entry]\nType=Application\nName=Zed\n");
        const QString vendor
            = install(QStringLiteral("vendor/tool.desktop"), "[Desktop Entry]\nType=Application\nName=Vendor Tool\n");
        showPrivacy();
        ASSERT_TRUE(page().ignoreDesktopFile(zed));
        EXPECT_EQ(
            page().ignoredIDs(), QStringList({ "com.bitwarden.desktop", "dev.zed.Zed", "org.keepassxc.keepassxc" }));
        EXPECT_EQ(page().ignoredNames().at(1), QStringLiteral("Zed"));
        ASSERT_TRUE(page().ignoreDesktopFile(zed));
        EXPECT_EQ(page().ignoredIDs().size(), 3) << "already ignored: unchanged";
        ASSERT_TRUE(page().ignoreDesktopFile(vendor));
        EXPECT_EQ(model->captureSwitch().excludedText(),
            QStringLiteral("com.bitwarden.desktop\ndev.zed.Zed\norg.keepassxc.keepassxc\nvendor-tool"));
    }

    TEST_F(PrivacyPageTest, MalformedApplicationsAreRefusedAndChangeNothing)
    {
        showPrivacy();
        const QString before = model->captureSwitch().excludedText();
        struct Case {
            const char* name;
            QString path;
        };
        const Case files[] = {
            { "a space in the ID", install(QStringLiteral("bad name.desktop"), "[Desktop Entry]\nName=Bad\n") },
            { "a hidden entry", install(QStringLiteral("hidden.desktop"), "[Desktop Entry]\nName=H\nHidden=true\n") },
            { "not a desktop entry", install(QStringLiteral("notes.txt"), "hello") },
            { "no such file", applications() + QStringLiteral("/missing.desktop") },
            { "no entry group", install(QStringLiteral("empty.desktop"), "just text\n") },
        };
        for (const Case& c : files) {
            SCOPED_TRACE(c.name);
            EXPECT_FALSE(page().ignoreDesktopFile(c.path));
            EXPECT_EQ(model->captureSwitch().excludedText(), before);
        }
        for (const QString& id : { QStringLiteral(""), QStringLiteral("two\nlines"), QStringLiteral("../etc"),
                 QStringLiteral("with space"), QStringLiteral("a..b"), QStringLiteral(".hidden"), QString(256, 'a') }) {
            SCOPED_TRACE(id.toStdString());
            EXPECT_FALSE(IgnoredApps::with(before, id));
        }
        EXPECT_EQ(IgnoredApps::with(QString(), QStringLiteral("org.gnome.gedit")), QStringLiteral("org.gnome.gedit"));
        EXPECT_EQ(IgnoredApps::with(before, QStringLiteral("org.keepassxc.KeePassXC")), before)
            << "IDs compare without case";
    }

    TEST_F(PrivacyPageTest, TheChooserAppliesItsPickEvenAfterTheSectionChanged)
    {
        const QString zed
            = install(QStringLiteral("dev.zed.Zed.desktop"), "[Desktop Entry]\nType=Application\nName=Zed\n");
        defaults.setValue(QStringLiteral("excludedApps"), QString());
        showPrivacy();
        QTest::mouseClick(page().addButton(), Qt::LeftButton);
        QPointer<QFileDialog> chooser = page().appChooser();
        ASSERT_TRUE(chooser);
        EXPECT_EQ(chooser->labelText(QFileDialog::Accept), QStringLiteral("Ignore App"));
        EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile);
        EXPECT_FALSE(chooser->isModal());
        QTest::mouseClick(view->sidebar()->row(SettingsSection::about), Qt::LeftButton);
        ASSERT_TRUE(chooser) << "the chooser outlives the page";
        Q_EMIT chooser->fileSelected(zed);
        EXPECT_EQ(model->captureSwitch().excludedText(), QStringLiteral("dev.zed.Zed"));
        chooser->reject();
    }

    TEST_F(PrivacyPageTest, ScreenSharingShowsTheStoredChoiceDisabledWithWhyAndLinkPreviewsRestInTheDemo)
    {
        defaults.setValue(QStringLiteral("hideFromScreenSharing"), true);
        showPrivacy();
        EXPECT_TRUE(page().screenSharingSwitch()->isChecked());
        EXPECT_FALSE(page().screenSharingSwitch()->isEnabled()) << "X11 cannot keep a window out of a capture";
        EXPECT_EQ(page().screenSharingText()->detail()->text(), PlatformTexts::screenSharingDetail());
        EXPECT_TRUE(page().linkPreviewsSwitch()->isEnabled());
        QTest::mouseClick(page().sensitiveSwitch(), Qt::LeftButton);
        EXPECT_TRUE(prefs->capture().storeSensitive());
        QTest::mouseClick(page().linkPreviewsSwitch(), Qt::LeftButton);
        EXPECT_TRUE(prefs->shelf().linkPreviews());
        view.reset();
        model.reset();
        make(true);
        showPrivacy(true);
        EXPECT_FALSE(page().linkPreviewsSwitch()->isEnabled());
        EXPECT_TRUE(page().sensitiveSwitch()->isEnabled());
    }

    TEST_F(PrivacyPageTest, KeyAccessIsLookedAtAgainEveryOneAndAHalfSeconds)
    {
        trust.trusted = false;
        showPrivacy();
        EXPECT_TRUE(page().clipboardStatus()->granted()) << "any X client reads the clipboard";
        ASSERT_FALSE(page().accessibilityStatus()->granted());
        QTest::mouseClick(page().accessibilityStatus()->allowButton(), Qt::LeftButton);
        EXPECT_EQ(trust.requests, 1) << "the program explains what is missing";
        trust.trusted = true;
        scheduler.advance(std::chrono::milliseconds(1400));
        EXPECT_FALSE(page().accessibilityStatus()->granted());
        scheduler.advance(std::chrono::milliseconds(200));
        EXPECT_TRUE(page().accessibilityStatus()->granted());
    }

    // The history folder is the store's own, wherever that is (the demo's temporary folder too), not the
    // standard path worked out again.
    TEST_F(PrivacyPageTest, ShowInFolderNamesTheFolderTheHistoryFileIsIn)
    {
        for (bool demo : { false, true }) {
            SCOPED_TRACE(demo ? "demo" : "regular");
            view.reset();
            model.reset();
            make(demo);
            showPrivacy(demo);
            EXPECT_EQ(page().revealButton()->text(), PlatformTexts::revealInFileManager());
            opener.revealed.clear();
            QTest::mouseClick(page().revealButton(), Qt::LeftButton);
            ASSERT_EQ(opener.revealed.size(), 1);
            EXPECT_EQ(opener.revealed.first(), QFileInfo(store->path()).absolutePath());
            EXPECT_EQ(opener.revealed.first(), dir.path());
            EXPECT_NE(opener.revealed.first(),
                QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Velmo"));
        }
    }

} // namespace
} // namespace velmo::test
