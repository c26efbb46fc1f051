// The Shortcuts and Privacy pages against the real desktop services: a new hot key recorded on the page is
// grabbed on an X server of the test's own (and answers xdotool's presses), a combination another X client
// holds is refused with the page's sentence while the old grab stays (so is "Restore Defaults" while another
// client holds the default); "Show in Folder" asks a file manager on
// the test's private session bus to show the history's folder.
#include "app/model/CaptureSwitch.h"
#include "app/services/AIAssistant.h"
#include "app/services/GlobalShortcut.h"
#include "platform/PlatformTexts.h"
#include "platform/ai/OllamaLanguageModel.h"
#include "platform/freedesktop/FreedesktopOpener.h"
#include "platform/x11/X11HotKeyService.h"
#include "settings/IntelligencePage.h"
#include "settings/PrivacyPage.h"
#include "settings/RemoveButton.h"
#include "settings/ShortcutsPage.h"
#include "settings/SlidingRow.h"
#include "support/PrivateXServer.h"
#include "support/ShotChecks.h"
#include "theme/PillButton.h"
#include "theme/SoftButton.h"
#include "theme/VelmoTheme.h"

#include "SettingsFixture.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace velmo::test {
namespace {

    const QString kSettingsGrabberPath = QStringLiteral(VELMO_BINARY_DIR "/tests/app/hotkey_grabber");

    class SettingsFakeFileManager final : public QObject {
        Q_OBJECT
        Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
    public:
        QStringList shown;

    public Q_SLOTS:
        void ShowItems(const QStringList& uris, const QString& startupId)
        {
            Q_UNUSED(startupId);
            shown += uris;
            Q_EMIT asked();
        }

    Q_SIGNALS:
        void asked();
    };

    class SettingsPagesX11Test : public SettingsFixture {
    protected:
        void TearDown() override
        {
            if (grabber) {
                grabber->kill();
                grabber->waitForFinished(5000);
            }
            SettingsFixture::TearDown();
        }
        bool pressOnTestServer(const QString& combination)
        {
            const int before = presses;
            if (!x.run(QStringLiteral("xdotool"), { QStringLiteral("key"), combination }))
                return false;
            return QTest::qWaitFor([&] { return presses > before; }, 5000);
        }
        bool grabElsewhere(const QStringList& args)
        {
            grabber = std::make_unique<QProcess>();
            grabber->setProcessEnvironment(x.environment());
            grabber->start(kSettingsGrabberPath, args);
            if (!grabber->waitForReadyRead(10000))
                return false;
            return grabber->readLine().trimmed() == "ready";
        }

        PrivateXServer x;
        std::unique_ptr<QProcess> grabber;
        int presses = 0;
    };

    TEST_F(SettingsPagesX11Test, ANewHotKeyIsGrabbedAndOneAnotherClientHoldsIsRefusedKeepingTheOld)
    {
        ASSERT_TRUE(x.isValid());
        auto created = X11HotKeyService::create(x.display());
        ASSERT_TRUE(created.has_value()) << created.error().toStdString();
        GlobalShortcut hotKey(**created);
        QObject::connect(&hotKey, &GlobalShortcut::pressed, &hotKey, [this] { ++presses; });
        shortcuts->registerGlobal = [&](const KeyShortcut& s) { return hotKey.registerShortcut(s); };
        shortcuts->suspendGlobal = [&] { hotKey.suspend(); };
        ASSERT_EQ(shortcuts->registerAtLaunch(), std::nullopt);

        makeView(SettingsSection::shortcuts).show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isActiveWindow(); }, 3000));
        ShortcutsPage* page = view->shortcutsPage();
        ASSERT_TRUE(page);

        // Ctrl+Alt+K, recorded on the page, becomes the hot key on the X server.
        QTest::mouseClick(page->keycap(ShortcutAction::open), Qt::LeftButton);
        QTest::keyClick(view->windowHandle(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_FALSE(shortcuts->recording()) << page->errorText()->text().toStdString();
        EXPECT_EQ(page->keycapText(ShortcutAction::open), QStringLiteral("Ctrl+Alt+K"));
        EXPECT_TRUE(pressOnTestServer(QStringLiteral("ctrl+alt+k")));
        EXPECT_FALSE(pressOnTestServer(QStringLiteral("alt+shift+space"))) << "the old key was let go";

        // Another client holds Ctrl+Alt+J: refused with the sentence, the recording goes on.
        ASSERT_TRUE(grabElsewhere({ QStringLiteral("j"), QStringLiteral("0xc") }));
        QTest::mouseClick(page->keycap(ShortcutAction::open), Qt::LeftButton);
        QTest::keyClick(view->windowHandle(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(shortcuts->recording(), ShortcutAction::open);
        EXPECT_EQ(page->errorText()->text(), PlatformTexts::hotKeyRefused(QStringLiteral("Ctrl+Alt+J")));
        EXPECT_TRUE(page->errorLineShown());
        QTest::mouseClick(page->restoreButton(), Qt::LeftButton); // "Cancel Recording"
        EXPECT_FALSE(shortcuts->recording());
        EXPECT_EQ(page->keycapText(ShortcutAction::open), QStringLiteral("Ctrl+Alt+K"));
        EXPECT_TRUE(pressOnTestServer(QStringLiteral("ctrl+alt+k"))) << "the old grab is in force again";

        // Another client holds the default (Alt+Shift+Space): "Restore Defaults" keeps every binding and the grab.
        grabber->kill();
        grabber->waitForFinished(5000);
        ASSERT_TRUE(grabElsewhere({ QStringLiteral("space"), QStringLiteral("0x9") }));
        QTest::mouseClick(page->restoreButton(), Qt::LeftButton);
        EXPECT_EQ(page->errorText()->text(),
            QStringLiteral("The default global shortcut is unavailable. Your shortcuts were kept."));
        EXPECT_EQ(page->keycapText(ShortcutAction::open), QStringLiteral("Ctrl+Alt+K"));
        EXPECT_TRUE(pressOnTestServer(QStringLiteral("ctrl+alt+k")));
    }

    TEST_F(SettingsPagesX11Test, ShowInFolderAsksTheFileManagerForTheHistoryFolder)
    {
        auto bus = QDBusConnection::sessionBus();
        ASSERT_TRUE(bus.isConnected()) << "needs a private session bus (dbus-run-session)";
        SettingsFakeFileManager manager;
        ASSERT_TRUE(bus.registerObject(FreedesktopOpener::objectPath, &manager, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(FreedesktopOpener::service));
        FreedesktopOpener opener(bus);
        customize = [&](SettingsView::Services& services) { services.opener = &opener; };
        makeView(SettingsSection::privacy).show();
        QSignalSpy asked(&manager, &SettingsFakeFileManager::asked);
        QTest::mouseClick(view->privacyPage()->revealButton(), Qt::LeftButton);
        ASSERT_TRUE(asked.size() > 0 || asked.wait(5000));
        EXPECT_EQ(manager.shown, QStringList({ QUrl::fromLocalFile(dir.path()).toString() }));
        bus.unregisterService(FreedesktopOpener::service);
        bus.unregisterObject(FreedesktopOpener::objectPath);
    }

    // The whole of each page (below the window's fold too) in every look, written to the build tree to be looked
    // at: Shortcuts while a refused combination is shown, Privacy with key access missing.
    // Tab walks the General page: its switches, the segments of its choices and its buttons take the keyboard
    // and wear the focus ring, pictured in every look.
    TEST_F(SettingsPagesX11Test, TheKeyboardFocusShowsOnSwitchesSegmentsAndButtonsInEveryLook)
    {
        const QString folder = QStringLiteral(VELMO_BINARY_DIR "/screenshots/settings");
        QDir().mkpath(folder);
        makeView(SettingsSection::general).show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->resize(780, 1100);
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        for (const char* look : { "light", "dark", "night" }) {
            view->setAppearance(QString::fromLatin1(look));
            ASSERT_TRUE(waitForStillness(view.get()));
            QSet<QString> pictured;
            for (int i = 0; i < 60; ++i) {
                QTest::keyClick(view->windowHandle(), Qt::Key_Tab);
                auto* focused = qobject_cast<SoftButton*>(QApplication::focusWidget());
                if (!focused)
                    continue;
                // A segment is a plain SoftButton inside a SegmentedControl.
                const QString kind
                    = focused->parentWidget() && focused->parentWidget()->inherits("velmo::SegmentedControl")
                    ? QStringLiteral("segment")
                    : QString::fromLatin1(focused->metaObject()->className()).section(QStringLiteral("::"), -1);
                EXPECT_TRUE(focused->showsFocusRing()) << kind.toStdString();
                if (pictured.contains(kind))
                    continue;
                pictured.insert(kind);
                ASSERT_TRUE(waitForStillness(view.get()));
                const QString name = QStringLiteral("%1/focus-%2-%3.png").arg(folder, kind, QLatin1String(look));
                EXPECT_TRUE(view->grab().save(name)) << name.toStdString();
            }
            for (const char* kind : { "VelmoSwitch", "segment" })
                EXPECT_TRUE(pictured.contains(QString::fromLatin1(kind))) << kind << " never took the keyboard";
        }
    }

    TEST_F(SettingsPagesX11Test, PicturesOfTheWholePagesInEveryLook)
    {
        const QString folder = QStringLiteral(VELMO_BINARY_DIR "/screenshots/settings");
        QDir().mkpath(folder);
        trust.trusted = false;
        defaults.setValue(QStringLiteral("VelmoWebsiteURL"), QStringLiteral("https://velmo.example"));
        // No model service listens on this port: the Intelligence page shows how to start one.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        OllamaLanguageModel languageModel(closed.serverPort());
        closed.close();
        AIAssistant assistant(languageModel);
        QApplication::setWindowIcon(QIcon(QStringLiteral(VELMO_SOURCE_ICON)));
        customize = [&](SettingsView::Services& services) {
            services.trust = &trust;
            services.assistant = &assistant;
        };
        makeView(SettingsSection::shortcuts).show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->resize(780, 1720); // tall enough for the longest of these pages
        for (const char* look : { "light", "dark", "night" }) {
            view->setAppearance(QString::fromLatin1(look));
            for (SettingsSection section : { SettingsSection::intelligence, SettingsSection::shortcuts,
                     SettingsSection::privacy, SettingsSection::about }) {
                view->showSection(section);
                if (section == SettingsSection::intelligence) { // the model service's answer (none) has come
                    ASSERT_TRUE(QTest::qWaitFor(
                        [&] { return view->intelligencePage() && view->intelligencePage()->status(); }, 10000));
                }
                ASSERT_TRUE(waitForStillness(view.get()));
                if (section == SettingsSection::shortcuts) {
                    view->activateWindow();
                    QTest::mouseClick(view->shortcutsPage()->keycap(ShortcutAction::deleteItem), Qt::LeftButton);
                    QTest::keyClick(view->windowHandle(), Qt::Key_K);
                    ASSERT_TRUE(QTest::qWaitFor([&] { return view->shortcutsPage()->errorLineShown(); }, 5000));
                    ASSERT_TRUE(waitForStillness(view.get()));
                }
                const QString name = QStringLiteral("%1/whole-%2-%3.png")
                                         .arg(folder, SettingsSections::title(section).toLower(), QLatin1String(look));
                EXPECT_TRUE(view->grab().save(name)) << name.toStdString();
                shortcuts->cancelRecording();
                if (section == SettingsSection::privacy) {
                    // A row on its way out, a third of the way up, and the list once it has closed.
                    const QString before = model->captureSwitch().excludedText();
                    QTest::mouseClick(
                        view->privacyPage()->removeButton(QStringLiteral("com.bitwarden.desktop")), Qt::LeftButton);
                    // A third of the way up.
                    SlidingRow* going = nullptr;
                    for (SlidingRow* slide : view->privacyPage()->findChildren<SlidingRow*>())
                        if (slide->isLeaving())
                            going = slide;
                    ASSERT_TRUE(going);
                    QPointer<SlidingRow> watched(going);
                    ASSERT_TRUE(QTest::qWaitFor([&] { return !watched || watched->reveal() <= 0.67; }, 3000));
                    const QString sliding
                        = QStringLiteral("%1/privacy-removing-%2.png").arg(folder, QLatin1String(look));
                    EXPECT_TRUE(view->grab().save(sliding)) << sliding.toStdString();
                    ASSERT_TRUE(QTest::qWaitFor([&] { return !watched; }, 5000)) << "gone once closed";
                    ASSERT_TRUE(waitForStillness(view.get()));
                    const QString gone = QStringLiteral("%1/privacy-removed-%2.png").arg(folder, QLatin1String(look));
                    EXPECT_TRUE(view->grab().save(gone)) << gone.toStdString();
                    model->captureSwitch().setExcludedText(before);
                }
            }
        }
    }

} // namespace
} // namespace velmo::test

#include "SettingsPagesX11Test.moc"
