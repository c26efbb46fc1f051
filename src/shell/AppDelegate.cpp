/*
 * Runs the program from its start to its shutdown and ties the shelf, the menus, the settings, the
 * guide and the notices to one model. finishLaunching() prepares the look and the menu and queues
 * launch(), which opens the history while the event loop goes on; storeOpened() then builds the
 * model and the shelf, connects them and lets launchTail() choose what is shown first. A folder or
 * a store that cannot be opened ends in fail(). Until the store is open there is no model, and
 * there may be no shelf at all, so handlers test both pointers before use. Effects of changed
 * settings that read the stored value are put off by one turn through later().
 */
#include "shell/AppDelegate.h"

#include "app/model/AppModel.h"
#include "app/model/DemoHistory.h"
#include "app/model/Shelf.h"
#include "app/prefs/Preferences.h"
#include "app/services/AIAssistant.h"
#include "app/services/ApplicationIcon.h"
#include "onboarding/OnboardingWindow.h"
#include "platform/AccessibilityTrust.h"
#include "platform/FutureReply.h"
#include "platform/MemoryReturn.h"
#include "platform/PictureThumbnails.h"
#include "platform/PlatformTexts.h"
#include "platform/Scheduler.h"
#include "platform/SettingsStore.h"
#include "platform/WindowStates.h"
#include "settings/SettingsView.h"
#include "shell/AppMenu.h"
#include "shell/HistoryFolder.h"
#include "shell/LoginItem.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellNotices.h"
#include "shell/StatusItem.h"
#include "shell/ToastNotices.h"
#include "store/HistoryStore.h"
#include "theme/MascotStudio.h"
#include "theme/VelmoTheme.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFutureWatcher>
#include <QImage>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcShell, "app.velmo.shell")

    const QString kMidnightDesignVersion = QStringLiteral("midnightDesignVersion");
    // Marks the night look as introduced. Under another key the step would run again at the next
    // start and overwrite the look the user has chosen since.
    const QString kNightGlassIntroduced = QStringLiteral("nightGlassIntroduced");
    const QString kAppearance = QStringLiteral("appearance");
    // Compared with onboardingVersion at launch: a lower or missing number brings up the guide.
    const QString kOnboardingVersion = QStringLiteral("onboardingVersion");
} // namespace

// m_stackHUD is built from *m_toast, so the class must declare m_toast before it: members are
// initialised in the order of their declaration, not of this list. For the same reason m_options
// must come before the members that read it, as the parameter has been moved from by then.
AppDelegate::AppDelegate(ShellServices services, ShellDialogs& dialogs, Options options, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_dialogs(dialogs)
    , m_options(std::move(options))
    , m_prefs(std::make_unique<Preferences>(services.defaults, services.sounds))
    , m_shortcuts(services.defaults)
    , m_shortcut(services.hotKeys)
    , m_toast(new ToastController(this))
    , m_stackHUD(std::make_unique<ToastNotices>(*m_toast))
    , m_updater(AppUpdater::BuildSettings::ofThisBuild(), m_options.buildIdentifier)
    , m_reminders(services.notifications, services.scheduler, services.session, m_options.clock)
    , m_directPaste(services.scheduler, services.front, services.trust, services.poster, services.info)
    , m_screenshots(services.folders, services.bookmarks, services.screenshotDetector, services.scheduler)
{
    // The paste-in-sequence notices follow the notice settings as they are at each show.
    m_stackHUD->beforeShow = [this] { applyToastSettings(); };
    // Without a language model m_assistant stays null, and showSettings() hands that null on to
    // the settings window.
    if (services.languageModel)
        m_assistant = std::make_unique<AIAssistant>(*services.languageModel);
    connect(&m_updater, &AppUpdater::unavailable, this,
        [this](const QString& title, const QString& informative) { m_dialogs.inform(title, informative); });
}

AppDelegate::~AppDelegate()
{
    // Capture, the screenshot watcher and the hot key are stopped while the model they reach is
    // still there. The windows follow, since they hold references and callbacks into the model.
    terminate();
    m_onboarding.reset();
    m_menuAnchor.reset();
    m_settings.reset();
    // The shelf and the model go before the history they read.
    m_panel.reset();
    m_demoHistory.reset();
    m_model.reset();
    m_store.reset();
    // The demo's folder goes only after the store in it has been closed. A start that failed
    // before a folder was known leaves the path empty, and QDir would take an empty path for the
    // working directory.
    if (m_options.demo && !m_historyFolder.isEmpty())
        QDir(m_historyFolder).removeRecursively();
    // The theme was given a pointer to the settings store at launch; it is taken back so that the
    // theme does not use the store after this object is gone.
    VelmoTheme::setSettings(nullptr);
}

// --- Start-up ------------------------------------------------------------------------------------------------

void AppDelegate::finishLaunching()
{
    // A second call must do nothing: the signals would be connected twice, and each failed write
    // would be told twice.
    if (m_launchStarted)
        return;
    m_launchStarted = true;
    // A setting that could not be stored is told where it was changed: the settings window and the guide say it
    // in themselves, and a notice says it for the rest (the tray, the menus, the shelf, the start itself).
    connect(&m_services.defaults, &SettingsStore::writeFailed, this,
        [this](const QString&, const QString&, const QString& cause) {
            qCWarning(lcShell) << "a setting could not be stored";
            if ((m_settings && m_settings->isVisible()) || (m_onboarding && m_onboarding->isVisible()))
                return;
            showNotice(ShellNotices::settingsNotSaved(cause));
        });
    // Comes after the connection above, so that a write failing in here is told as well, and
    // before the theme is applied, which reads the look stored here.
    migrateAppearance();
    VelmoTheme::setSettings(&m_services.defaults);
    VelmoTheme::setDesktop(m_services.desktop);
    VelmoTheme::apply(m_services.defaults.stringValue(kAppearance).value_or(QStringLiteral("system")));
    if (!m_options.iconFile.isEmpty()) {
        if (const auto icon = ApplicationIcon({}, m_options.iconFile).velmo())
            QApplication::setWindowIcon(*icon);
    }
    if (!m_options.demo)
        m_updater.start();
    setupMenu();
    // The launch task runs once the event loop turns, after this returns.
    QMetaObject::invokeMethod(this, &AppDelegate::launch, Qt::QueuedConnection);
}

void AppDelegate::migrateAppearance()
{
    // Each step is stored whole or taken back: a step whose look could not be stored is not marked done, and the
    // next start takes it again (the store tells why).
    SettingsStore& defaults = m_services.defaults;
    // A missing version counts as 0 and takes the step; afterwards 2 is stored and the step is
    // passed over. The && stops at the first write that fails, so the version is not written
    // without the look, and the return leaves the second step to a later start too.
    if (defaults.numberValue(kMidnightDesignVersion).value_or(0) <= 1
        && !(
            defaults.setValue(kAppearance, QStringLiteral("system")) && defaults.setValue(kMidnightDesignVersion, 2.0)))
        return;
    // On a first start outside the demo both steps run: the look becomes "system" with version 2,
    // then "night" with its own mark. The mark is written only once the look has been stored.
    if (!m_options.demo && !defaults.boolValue(kNightGlassIntroduced).value_or(false)
        && defaults.setValue(kAppearance, QStringLiteral("night")))
        static_cast<void>(defaults.setValue(kNightGlassIntroduced, true));
}

void AppDelegate::launch()
{
    // Both ways answer with a folder or with a sentence saying what went wrong. The demo gets a
    // folder of its own, so it does not touch the user's history.
    auto folder = m_options.demo
        ? HistoryFolder::makeDemoFolder()
        : HistoryFolder::check(
            m_options.historyFolder.isEmpty() ? HistoryFolder::standardPath() : m_options.historyFolder);
    if (!folder) {
        fail(folder.error());
        return;
    }
    // Set only on success; while it is empty the destructor has no folder to remove.
    m_historyFolder = *folder;
    const QString path = m_historyFolder + QStringLiteral("/history.sqlite");
    qCInfo(lcShell) << "opening the history in" << m_historyFolder;
    // The store opens on its own thread; the event loop goes on meanwhile.
    auto future = HistoryStore::open(path, StorePolicy(StoreMaintenance::maxItems, StoreMaintenance::maxBytes, 30));
    auto* watcher = new QFutureWatcher<StoreResult<std::unique_ptr<HistoryStore>>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // A future that finishes while the watcher is being given it can be reported finished twice, and the
        // second report may arrive inside the failure alert's event loop: the result is taken once.
        watcher->disconnect(this);
        watcher->deleteLater();
        QFuture<StoreResult<std::unique_ptr<HistoryStore>>> opened = watcher->future();
        // Taking the result leaves a future invalid, so one whose result has already been taken
        // stops here.
        if (!opened.isValid())
            return;
        // The store comes in a unique_ptr, which cannot be copied, so the result is moved out of
        // the future instead of being read from it.
        StoreResult<std::unique_ptr<HistoryStore>> result = opened.takeResult();
        if (!result) {
            fail(result.error().errorDescription());
            return;
        }
        storeOpened(std::move(*result));
    });
    // The future is handed over after the signal has been connected; one that had already finished
    // could otherwise report it with nobody listening.
    watcher->setFuture(std::move(future));
}

void AppDelegate::fail(const QString& sentence)
{
    qCWarning(lcShell) << "the history cannot be opened:" << sentence;
    // The signal goes out before the alert, which may run an event loop of its own and hold this
    // call. The exit code is 1 here, while quit() from the menu uses 0.
    Q_EMIT launchFailed(sentence);
    m_dialogs.alert(failureTitle, sentence);
    m_dialogs.quit(1);
}

void AppDelegate::storeOpened(std::unique_ptr<HistoryStore> store)
{
    // The order matters: the model keeps a plain pointer to the store, the shelf is made from the
    // model, and wireShelf() connects only a shelf that already exists. The destructor takes them
    // down the other way round.
    m_store = std::move(store);
    m_model = std::make_unique<AppModel>(
        AppModel::Services { m_store.get(), *m_prefs, m_services.defaults, m_services.scheduler, m_services.board,
            m_services.front, m_services.session, m_services.trust, m_services.keys, m_services.poster, m_directPaste,
            *m_stackHUD, m_options.clock, &m_reminders },
        m_options.demo);
    // With no factory set m_panel stays null, and the rest of the launch goes on without a shelf.
    if (shelfFactory)
        m_panel = shelfFactory(*m_model, m_shortcuts);
    wireShelf();
    // Wiring comes first: it sets the functions through which the shortcut settings reach the
    // global hot key, so they are in place when registerHotKey() calls registerAtLaunch().
    wireHotKey();
    registerHotKey();
    observePreferences();

    connect(&m_reminders, &ReminderCenter::openRequested, this, [this](const QString& id) {
        if (m_panel)
            m_panel->reveal(id);
    });
    // A reminder is shown with the shelf open too, and whatever the copy notices are set to,
    // unlike the notices about copies further down.
    connect(&m_reminders, &ReminderCenter::fired, this, [this](const QString&, const QString& body) {
        showNotice(ShellNotices::reminder(body));
        if (m_model)
            m_model->history().refresh(false, false);
    });
    connect(&m_screenshots, &ScreenshotWatcher::screenshotFound, this, &AppDelegate::captureScreenshot);
    connect(&m_screenshots, &ScreenshotWatcher::bookmarkRenewed, this, &AppDelegate::storeRenewedBookmark);
    connect(&m_screenshots, &ScreenshotWatcher::status, this, [this](const QString& status) {
        if (m_model)
            m_model->line().setMessage(status);
    });
    connect(&m_model->capture(), &CaptureRoad::captured, this, &AppDelegate::showCaptureToast);
    // Failures of the history show whether the shelf is open or not, and whatever the copy notices are set to.
    connect(&m_model->capture(), &CaptureRoad::copiesHeld, this, [this](const QString& cause) {
        const auto notice = ShellNotices::copiesHeld(cause);
        showNotice(notice.content, notice.seconds);
    });
    // Queued, so that the dialog opens after the sender's call has returned and not in the middle
    // of it.
    connect(&m_model->maintenance(), &StoreMaintenance::historySetAside, this, &AppDelegate::tellHistorySetAside,
        Qt::QueuedConnection);
    // A file set aside while the store was opening was found before anyone could be connected, so
    // it is told from here. The sentence is built now and travels with the queued call, which does
    // not need the store any more.
    if (!m_store->setAsideAtOpen().isEmpty())
        QMetaObject::invokeMethod(
            this,
            [this, sentence = StoreError::setAside(m_store->setAsideAtOpen()).errorDescription()] {
                tellHistorySetAside(sentence);
            },
            Qt::QueuedConnection);
    connect(&m_model->capture(), &CaptureRoad::skipped, this, [this](const QString& reason) {
        if (!m_prefs->notices().copyToast() || shelfVisible())
            return;
        showNotice(ShellNotices::skip(reason));
    });
    // In place of the copy's own notice, under the same conditions; the shelf shows it in its message line.
    connect(&m_model->capture(), &CaptureRoad::notHandedOver, this, [this] {
        qCInfo(lcShell) << "a copy came too late to be kept";
        if (!m_prefs->notices().copyToast() || shelfVisible())
            return;
        showNotice(ShellNotices::notHandedOver());
    });

    seedFirstContent();
    launchTail();
    qCInfo(lcShell) << "launched; hot key" << (m_shortcut.isRegistered() ? "live" : "unavailable");
    // What the start-up allocated and let go of (the first pages, the fonts' lookups) goes back to the system
    // once the first list is in; so do the history's cached pages, which the next query reads again.
    m_services.scheduler.after(std::chrono::seconds(3), this, [this] {
        // The store is looked up when the timer fires, as it may be gone within those three
        // seconds.
        if (m_store)
            m_store->releaseMemory();
        MemoryReturn::trim();
    });
    Q_EMIT launched();
}

void AppDelegate::tellHistorySetAside(const QString& sentence)
{
    qCWarning(lcShell) << "the history file was set aside";
    m_dialogs.inform(historySetAsideTitle, sentence);
}

void AppDelegate::wireShelf()
{
    if (!m_panel)
        return;
    Shelf* panel = m_panel.get();
    connect(panel, &Shelf::appMenuRequested, this,
        [this](const QRect& anchor, bool byKey) { presentMenu(anchor, AnchoredPanel::Edge::Above, byKey); });
    connect(panel, &Shelf::settingsRequested, this, [this] { showSettings(); });
    // The message line may hold any text; a click leads to the settings only for the messages that
    // settingsSectionOfNotice() knows.
    connect(panel, &Shelf::messageActivated, this, [this](const QString& message) {
        if (const auto section = settingsSectionOfNotice(message))
            showSettings(*section);
    });
    connect(panel, &Shelf::restoreFeedback, this, [this](MascotState state) {
        if (!m_prefs->notices().copyToast())
            return;
        showNotice(ShellNotices::restoreFeedback(state));
    });
    connect(
        panel, &Shelf::textDropped, this, [this](const QString& text) { showNotice(ShellNotices::droppedText(text)); });
    connect(panel, &Shelf::filesSaved, this, &AppDelegate::showSavedFiles);
    // The settings window does not exist yet: Ctrl+comma in the shelf opens nothing.
}

void AppDelegate::wireHotKey()
{
    connect(&m_shortcut, &GlobalShortcut::pressed, this, [this] {
        // While the user is recording a shortcut, pressing the present one is input for the
        // recorder and must not open the shelf.
        if (m_shortcuts.recording())
            return;
        qCDebug(lcShell) << "hot key pressed";
        if (m_panel)
            m_panel->toggle(true);
    });
    // The shortcut settings do not hold the global hot key themselves; these two functions are
    // their way to it. Both capture this object, which owns the two sides.
    m_shortcuts.registerGlobal = [this](const KeyShortcut& shortcut) { return m_shortcut.registerShortcut(shortcut); };
    m_shortcuts.suspendGlobal = [this] { m_shortcut.suspend(); };
    connect(&m_shortcuts, &ShortcutPreferences::bindingsChanged, this, &AppDelegate::shortcutsChanged);
}

void AppDelegate::registerHotKey()
{
    // A notice returned at launch goes to the model's message line, so a hot key that could not be
    // had does not stop the start with a dialog.
    if (const auto notice = m_shortcuts.registerAtLaunch())
        m_model->line().setMessage(*notice);
    // setupMenu() put the default shortcut into the tooltip; this replaces it with the one in
    // force, whether or not a change was announced.
    shortcutsChanged();
}

void AppDelegate::shortcutsChanged()
{
    // The text is kept in a member even when there is no tray icon to carry it.
    m_toolTip = QStringLiteral("Velmo · ") + m_shortcuts[ShortcutAction::open].display();
    if (m_statusItem)
        m_statusItem->setToolTip(m_toolTip);
    if (m_panel)
        m_panel->reload(true);
}

void AppDelegate::seedFirstContent()
{
    // Outside the demo nothing is seeded: the list is only read from the store.
    if (!m_options.demo) {
        m_model->history().refresh(false, false);
        return;
    }
    QString picture = m_options.samplePicture;
    if (picture.isEmpty()) {
        // The demo's photograph is drawn here: a dusk over hills, in the demo's own folder.
        picture = m_historyFolder + QStringLiteral("/sample.png");
        QImage image(960, 640, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, 640);
        sky.setColorAt(0, QColor(0x2b, 0x2f, 0x77));
        // 0.6 of the height of 640 is y = 384, so the warmest band of the sky lies just behind the
        // sun, whose centre is at y = 380.
        sky.setColorAt(0.6, QColor(0xf2, 0x8c, 0x6b));
        sky.setColorAt(1, QColor(0xfc, 0xd5, 0x8a));
        painter.fillRect(image.rect(), sky);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xff, 0xe8, 0xb0));
        painter.drawEllipse(QPointF(640, 380), 70, 70);
        painter.setBrush(QColor(0x3a, 0x2c, 0x5a));
        // Both hills are ellipses centred below the picture's lower edge at 640, so only their
        // tops show: this one rises to 760 - 300 = 460 and the darker one in front to 820 - 320 =
        // 500. The sun ends at 380 + 70 = 450, just clear of them.
        painter.drawEllipse(QPointF(200, 760), 520, 300);
        painter.setBrush(QColor(0x24, 0x1d, 0x3d));
        painter.drawEllipse(QPointF(800, 820), 560, 320);
        painter.end();
        // If the file cannot be written the path is emptied, so that the demo is not given the
        // name of a picture that does not exist.
        if (!image.save(picture, "PNG"))
            picture.clear();
    }
    m_demoHistory = std::make_unique<DemoHistory>(*m_store, picture, m_historyFolder,
        m_options.clock ? m_options.clock : std::function<QDateTime()>(&QDateTime::currentDateTime));
    connect(m_demoHistory.get(), &DemoHistory::refreshWanted, this, [this] {
        if (m_model)
            m_model->history().refresh(false, true);
    });
    connect(m_demoHistory.get(), &DemoHistory::storeFailed, this, [this](const StoreError& error) {
        if (m_model)
            m_model->maintenance().report(error);
    });
    // Called after both connections, so that a refresh or a failure announced while seeding finds
    // its listener.
    m_demoHistory->seed();
}

void AppDelegate::launchTail()
{
    // The tests run in order: a guide that is due is shown even at a login start, a login start
    // without one shows nothing, and the rest get the shelf. The demo passes over both tests and
    // goes straight to the shelf.
    if (!m_options.demo) {
        if (m_services.defaults.numberValue(kOnboardingVersion).value_or(0) < onboardingVersion) {
            m_launchShown = QStringLiteral("onboarding");
            qCInfo(lcShell) << "launch shows the onboarding guide";
            showOnboarding();
            return;
        }
        if (m_options.launchedAtLogin) {
            m_launchShown = QStringLiteral("nothing");
            qCInfo(lcShell) << "login launch: only the status item";
            return;
        }
    }
    m_launchShown = QStringLiteral("shelf");
    if (m_panel)
        m_panel->show(true);
    qCInfo(lcShell) << "launch shows the shelf" << (m_panel ? "" : "(none in this build)");
}

void AppDelegate::showOnboarding()
{
    if (!m_model)
        return;
    // The shelf floats above every window: the guide would open under it.
    if (m_panel && m_panel->isVisible())
        m_panel->hide(false);
    if (!m_onboarding) {
        // The guide is given functions in place of the model. Those that need the model look it up
        // at each call, so a call without one reads as false or the default retention, and a
        // change is dropped.
        OnboardingServices services { m_services.defaults, m_services.scheduler, m_services.trust, m_shortcuts,
            *m_prefs, [this] { return m_model && m_model->paste().directPaste(); },
            [this] {
                if (m_model)
                    m_model->paste().setDirectPaste(true);
            },
            [this] { m_services.trust.requestTrust(); },
            [this] { return m_model && m_model->captureSwitch().hideFromScreenSharing(); },
            [this](bool on) {
                if (m_model)
                    m_model->captureSwitch().setHideFromScreenSharing(on);
            },
            [this] {
                return m_model ? m_model->maintenance().retentionDays() : StoreMaintenance::defaultRetentionDays;
            },
            [this](int days) {
                if (m_model)
                    m_model->maintenance().setRetentionDays(days);
            },
            [] { return LoginItem::isEnabled(QCoreApplication::applicationFilePath()); },
            [](bool on) {
                const QString program = QCoreApplication::applicationFilePath();
                const auto result = LoginItem::set(on, program);
                // A failed change answers with the state the system really has, plus the error, so
                // that the switch can go back to the truth. A success answers with the state asked
                // for and a text that may be empty.
                if (!result)
                    return std::make_pair(LoginItem::isEnabled(program), result.error());
                return std::make_pair(on, result->value_or(QString()));
            },
            [this] { return m_reminders.authorize(); },
            [this] {
                // Without a chooser the answer is an empty, cancelled future, so there is no
                // folder to wait for.
                return m_options.folderChooser
                    ? ScreenshotWatcher::chooseFolder(*m_options.folderChooser, m_services.bookmarks)
                    : QFuture<std::optional<QByteArray>>();
            } };
        m_onboarding = std::make_unique<OnboardingWindow>(std::move(services), [this](bool openTray) {
            qCInfo(lcShell) << "onboarding guide ended" << (openTray ? "with the shelf" : "closed");
            // The window is inside its own close: let it go on a later turn.
            if (m_onboarding)
                m_onboarding.release()->deleteLater();
            if (openTray)
                m_services.scheduler.after(std::chrono::milliseconds(250), this, [this] {
                    if (m_panel)
                        m_panel->show(true);
                });
        });
    }
    // A guide that is still there is brought up again; a second one is not made.
    m_onboarding->present();
}

void AppDelegate::reopen()
{
    // An open guide goes first, as the shelf would cover it. A shelf that is already visible is
    // left alone: unlike the hot key, asking again does not close it.
    if (m_onboarding && m_onboarding->isVisible()) {
        m_onboarding->present();
        return;
    }
    qCInfo(lcShell) << "asked to show the shelf";
    if (m_panel && !m_panel->isVisible())
        m_panel->show(true);
}

void AppDelegate::terminate()
{
    // The destructor calls this as well, so after an earlier shutdown the second call has to do
    // nothing.
    if (m_terminated)
        return;
    m_terminated = true;
    m_appMenu.close();
    // The watcher stops before the model shuts down, so that no new screenshot is handed to a
    // model that is closing.
    m_screenshots.stop();
    if (m_model)
        m_model->shutdown();
    m_shortcut.unregister();
    qCInfo(lcShell) << "shut down";
}

// --- Menus ---------------------------------------------------------------------------------------------------

void AppDelegate::setupMenu()
{
    m_toolTip = QStringLiteral("Velmo · ") + ShortcutActions::defaultShortcut(ShortcutAction::open).display();
    if (!m_options.statusItem)
        return;
    m_statusItem = new StatusItem(this);
    m_statusItem->setToolTip(m_toolTip);
    connect(m_statusItem, &StatusItem::clicked, this, [this](const QRect& anchor) {
        // Noted before the menu opens, while the application the user came from is still in front.
        if (m_panel)
            m_panel->rememberFrontmostApplication();
        presentMenu(anchor, AnchoredPanel::Edge::Below);
    });
}

void AppDelegate::openMascotStudio()
{
    // Asked for from the shelf's menu: the shelf, above every window, would cover it.
    if (m_panel && m_panel->isVisible())
        m_panel->hide(false);
    // Asking again makes a new studio and destroys the one before it, so there is one at a time.
    m_mascotStudio = std::make_unique<MascotStudio>();
    m_mascotStudio->show();
    m_mascotStudio->raise();
    m_mascotStudio->activateWindow();
}

std::optional<SettingsSection> AppDelegate::settingsSectionOfNotice(const QString& message)
{
    // The notice is known by its wording alone. If the sentence changes where it is written, it
    // must change here too, or a click on it will open nothing.
    if (message.endsWith(QStringLiteral("Change it in Settings → Shortcuts.")))
        return SettingsSection::shortcuts;
    if (message == ScreenshotWatcher::folderLostMessage())
        return SettingsSection::screenshots;
    return std::nullopt;
}

void AppDelegate::showSettings(std::optional<SettingsSection> section)
{
    if (!m_model)
        return;
    // The screen in use, looked at before the shelf goes: where the user asked from.
    QList<QRect> visibleAreas;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens)
        visibleAreas.append(screen->availableGeometry());
    // Stays empty when none of the program's own windows has the focus; the pointer's position is
    // passed along as well, so there is still something to go by.
    std::optional<QRect> activeWindow;
    if (QWindow* active = QGuiApplication::focusWindow(); active && active->isVisible())
        activeWindow = active->frameGeometry();
    const std::optional<QRect> area = SettingsView::screenInUse(visibleAreas, activeWindow, QCursor::pos());
    if (m_panel)
        m_panel->hide(false);
    // The window is made at the first request and kept. Its minimum size is fitted here to the
    // screen in use at that moment, while later openings only place it again.
    if (!m_settings) {
        const QString program = QCoreApplication::applicationFilePath();
        // These are references into the model, so the settings window has to be destroyed before
        // the model; the destructor keeps to that.
        SettingsView::Services services { m_model->captureSwitch(), m_model->maintenance(), m_model->edits(),
            m_model->shortcuts(), m_model->history(), m_model->paste(), m_model->demo(), *m_prefs, m_shortcuts,
            m_services.defaults, m_services.scheduler, [program](bool on) { return LoginItem::set(on, program); },
            [program] { return LoginItem::isEnabled(program); }, [this] { return m_reminders.authorize(); } };
        services.folderChooser = m_options.folderChooser;
        services.bookmarks = &m_services.bookmarks;
        services.trust = &m_services.trust;
        // The settings window is the delegate's own and goes before it.
        services.explainKeyAccess = [this] { m_dialogs.explainKeyAccess(); };
        services.assistant = m_assistant.get();
        services.opener = m_services.opener;
        services.updater = &m_updater;
        m_settings = std::make_unique<SettingsView>(std::move(services), SettingsSection::general);
        connect(m_settings.get(), &SettingsView::welcomeRequested, this, &AppDelegate::showOnboarding);
        const auto sizes = SettingsView::windowSizes(area);
        m_settings->resize(sizes.size);
        m_settings->setMinimumSize(sizes.minimum);
    }
    if (section)
        m_settings->showSection(*section);
    // A window that is already open stays where the user has put it; size, place and taskbar state
    // are set only when it is about to appear.
    if (!m_settings->isVisible()) {
        if (area) {
            const QRect frame = SettingsView::centredFrame(m_settings->size(), *area);
            // The frame is not allowed below the window's minimum: with a minimum of 700 by 500, a
            // frame of 640 by 600 becomes 700 by 600. The corner stays that of the computed frame.
            m_settings->resize(frame.size().expandedTo(m_settings->minimumSize()));
            m_settings->move(frame.topLeft());
        }
        // The window manager forgets the states of a closed window: they are asked for before each show.
        applySettingsListing();
    }
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

QList<QList<MenuEntry>> AppDelegate::menuGroups()
{
    AppMenu::State state;
    // The rows can be asked for before the model exists: the capture fields then keep their
    // defaults, and hasSettings is false.
    if (m_model) {
        state.capturing = m_model->captureSwitch().capturing();
        state.pausedUntil = m_model->captureSwitch().pausedUntil();
    }
    state.demo = m_options.demo;
    state.openShortcut = m_shortcuts[ShortcutAction::open].display();
    state.availableVersion = m_updater.availableVersion();
    state.hasMascotStudio = true;
    state.hasSettings = m_model != nullptr;

    auto clock = m_options.clock;
    return AppMenu::groups(state, *this, [clock] { return clock ? clock() : QDateTime::currentDateTime(); });
}

void AppDelegate::presentMenu(const QRect& anchor, AnchoredPanel::Edge edge, bool byKey)
{
    if (!m_model)
        return;
    // This state feeds the detail line under the menu's title; the rows come from menuGroups(),
    // which fills a state of its own.
    AppMenu::State state;
    state.capturing = m_model->captureSwitch().capturing();
    state.pausedUntil = m_model->captureSwitch().pausedUntil();
    state.demo = m_options.demo;
    // A menu that is still closing counts as closed, so a click during that time opens it again.
    if (m_appMenu.panel().isOpen() && !m_appMenu.panel().isClosing()) {
        m_appMenu.close(); // a second click closes the menu
        return;
    }
    QWidget* anchorWidget = menuAnchor(anchor, edge);
    const QList<QList<MenuEntry>> groups = menuGroups();
    // Opened by a key, the menu starts on its first row, as the keys act on it.
    m_appMenu.show(anchorWidget, edge, AppMenu::title(), AppMenu::detail(state), groups, AppMenu::width,
        AppMenu::footer(), byKey ? std::optional<int>(0) : std::nullopt);
    // The menu's own rows (fixed texts of the program), for whoever follows the program from outside.
    QStringList rows;
    for (const QList<MenuEntry>& group : groups)
        for (const MenuEntry& row : group)
            rows.append(row.title);
    qCInfo(lcShell).noquote() << "menu shown:" << rows.join(QStringLiteral(" | "));
}

QWidget* AppDelegate::menuAnchor(const QRect& anchor, AnchoredPanel::Edge edge)
{
    // The popover needs a widget to hang on, and the tray's icon is not one of ours, so a
    // translucent window of one pixel stands in its place. It takes neither focus nor input, and
    // it bypasses the window manager, which could otherwise move it. It is made once and hidden
    // whenever the menu has closed.
    if (!m_menuAnchor) {
        m_menuAnchor = std::make_unique<QWidget>(nullptr,
            Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint
                | Qt::WindowTransparentForInput);
        m_menuAnchor->setAttribute(Qt::WA_TranslucentBackground);
        m_menuAnchor->setAttribute(Qt::WA_ShowWithoutActivating);
        m_menuAnchor->setWindowTitle(QStringLiteral("Velmo"));
        connect(&m_appMenu, &MenuPopover::closed, this, [this] {
            if (m_menuAnchor)
                m_menuAnchor->hide();
        });
    }
    // From the tray the menu opens below the desktop's panel, as from a menu bar.
    m_menuAnchor->setProperty("velmoStatusBar", edge == AnchoredPanel::Edge::Below);
    // The tray's icon when it tells where it is, else the pointer.
    const QRect place = anchor.isValid() && !anchor.isEmpty() ? anchor : QRect(QCursor::pos(), QSize(1, 1));
    // Below hangs the menu from the lower edge of the place and Above from its upper edge, centred
    // across. An icon at (100, 0) of 24 by 24 has its bottom at 23 and its centre at x = 111,
    // since QRect counts the last pixel inside, so the anchor for Below goes to (111, 23).
    const int y = edge == AnchoredPanel::Edge::Below ? place.bottom() : place.top();
    m_menuAnchor->setGeometry(QRect(QPoint(place.center().x(), y), QSize(1, 1)));
    m_menuAnchor->show();
    return m_menuAnchor.get();
}

void AppDelegate::checkForUpdates() { m_updater.check(); }

void AppDelegate::showShelf()
{
    if (m_panel)
        m_panel->show(true);
}

void AppDelegate::pause(std::optional<std::chrono::seconds> duration)
{
    if (!m_model)
        return;
    // A missing duration is passed on as missing and does not turn into a pause of zero length.
    if (duration)
        m_model->captureSwitch().pause(std::chrono::duration_cast<Scheduler::Duration>(*duration));
    else
        m_model->captureSwitch().pause(std::nullopt);
}

void AppDelegate::resume()
{
    if (m_model)
        m_model->captureSwitch().enable();
}

void AppDelegate::quit() { m_dialogs.quit(0); }

void AppDelegate::eraseAfterConfirmation()
{
    // The demo returns before the question is asked; otherwise nothing is erased unless the dialog
    // is confirmed.
    if (!m_model || m_options.demo)
        return;
    if (m_dialogs.confirmErase())
        m_model->edits().eraseHistory();
}

// --- Preference observers ------------------------------------------------------------------------------------

void AppDelegate::later(std::function<void()> effect)
{
    // The settings announce a value before they store it: effects that read the settings run a turn later.
    QMetaObject::invokeMethod(this, std::move(effect), Qt::QueuedConnection);
}

void AppDelegate::observePreferences()
{
    Preferences* prefs = m_prefs.get();
    // 1. The status item follows its setting at once.
    if (m_statusItem)
        m_statusItem->setVisible(prefs->notices().showMenuBarIcon());
    connect(&prefs->notices(), &NoticePreferences::showMenuBarIconWillChange, this,
        [this, last = prefs->notices().showMenuBarIcon()](bool value) mutable {
            // std::exchange stores the new value and gives back the old one, so a repeated
            // announcement ends here. Starting from false, a first true finds false and goes on,
            // and a second true finds true and returns. The observers below that keep a last value
            // work the same way.
            if (std::exchange(last, value) == value)
                return;
            // The announced value is used and the setting is not read again, as it may still hold
            // the old value at this moment.
            if (m_statusItem)
                m_statusItem->setVisible(value);
        });
    // 2. The taskbar entry.
    applyDock(prefs->notices().showInDock());
    connect(&prefs->notices(), &NoticePreferences::showInDockWillChange, this,
        [this, last = prefs->notices().showInDock()](bool value) mutable {
            if (std::exchange(last, value) == value)
                return;
            applyDock(value);
            if (!m_settings || !m_settings->isVisible())
                return;
            later([this] {
                // The setting is read again once it has been stored, so if it was switched twice
                // in between, the last choice counts. When it is on, the open window loses its
                // skip-taskbar state; otherwise the state is asked for again.
                if (m_prefs->notices().showInDock() && m_settings && m_settings->isVisible() && windowStates)
                    windowStates->clear(quintptr(m_settings->winId()), { WindowStates::State::skipTaskbar });
                else
                    applySettingsListing();
            });
        });
    // 3. Sort order: the list from its start.
    connect(&prefs->shelf(), &ShelfPreferences::sortOrderWillChange, this,
        [this, last = prefs->shelf().sortOrder()](Preferences::SortOrder value) mutable {
            if (std::exchange(last, value) == value)
                return;
            later([this] {
                if (!m_model)
                    return;
                // Only the offset is changed: the search text, the list and the filters stay,
                // while a position counted in the old order would mean nothing in the new one.
                ClipQuery query = m_model->history().query();
                query.offset = 0;
                m_model->history().setQuery(query);
                m_model->history().refresh(false, false);
            });
        });
    // 4. Capture rules.
    connect(&prefs->capture(), &CapturePreferences::rulesWillChange, this,
        [this, last = prefs->capture().rules()](const CaptureRules& value) mutable {
            if (std::exchange(last, value) == value)
                return;
            later([this] {
                if (m_model)
                    m_model->maintenance().applyPolicy();
            });
        });
    // 5. Text shortcuts on or off.
    connect(&prefs->capture(), &CapturePreferences::snippetsWillChange, this,
        [this, last = prefs->capture().snippets()](bool value) mutable {
            if (std::exchange(last, value) == value)
                return;
            later([this] {
                if (m_model)
                    m_model->shortcuts().updateExpander();
            });
        });
    // 6. Link previews.
    connect(&prefs->shelf(), &ShelfPreferences::linkPreviewsWillChange, this,
        [this, last = prefs->shelf().linkPreviews()](bool value) mutable {
            if (std::exchange(last, value) == value)
                return;
            later([this] {
                if (m_model)
                    m_model->history().refresh(false, false);
            });
        });
    // 7. The screenshot watcher: now, and after every change of either setting.
    later([this] { observeScreenshotSettings(); });
    // No last value is kept for these two: either change leads to the same call, which reads both
    // settings for itself.
    connect(&prefs->capture(), &CapturePreferences::screenshotsWillChange, this,
        [this](bool) { later([this] { observeScreenshotSettings(); }); });
    connect(&prefs->capture(), &CapturePreferences::screenshotFolderWillChange, this,
        [this](const std::optional<QByteArray>&) { later([this] { observeScreenshotSettings(); }); });
    // 8 and 9. The shelf's edge and card size.
    connect(&prefs->shelf(), &ShelfPreferences::shelfEdgeWillChange, this,
        [this, last = prefs->shelf().shelfEdge()](ShelfEdge value) mutable {
            if (std::exchange(last, value) == value)
                return;
            // A change of edge uses the same call as a change of card size; the shelf is not told
            // which of the two it was.
            later([this] {
                if (m_panel)
                    m_panel->applyCardSize();
            });
        });
    connect(&prefs->shelf(), &ShelfPreferences::cardSizeWillChange, this,
        [this, last = prefs->shelf().cardSize()](Preferences::CardSize value) mutable {
            if (std::exchange(last, value) == value)
                return;
            later([this] {
                if (m_panel)
                    m_panel->applyCardSize();
            });
        });
}

void AppDelegate::applySettingsListing()
{
    // Nothing is asked for when the setting lists the program in the taskbar, since a window
    // without the state is listed anyway. windowStates may be unset, and then the window keeps its
    // usual listing.
    if (!m_settings || !windowStates || m_prefs->notices().showInDock())
        return;
    windowStates->apply(quintptr(m_settings->winId()), { WindowStates::State::skipTaskbar });
}

void AppDelegate::applyDock(bool show)
{
    // A program of the tray has no taskbar entry of its own: its windows say whether they are listed. The
    // choice is kept for the windows that read it; the icon is set again when it is asked for.
    if (show && !m_options.iconFile.isEmpty()) {
        if (const auto icon = ApplicationIcon({}, m_options.iconFile).velmo())
            QApplication::setWindowIcon(*icon);
    }
}

void AppDelegate::observeScreenshotSettings()
{
    if (!m_model || m_options.demo)
        return;
    const auto& bookmark = m_prefs->capture().screenshotFolder();
    // Watching needs both the switch and a chosen folder; when either is missing, a running watch
    // is stopped.
    if (!m_prefs->capture().screenshots() || !bookmark) {
        m_screenshots.stop();
        return;
    }
    // A watch that cannot start is told in the message line, and the setting is left as the user
    // made it.
    if (!m_screenshots.start(*bookmark))
        m_model->line().setMessage(ScreenshotOwner::cannotWatchMessage());
}

void AppDelegate::storeRenewedBookmark(const QByteArray& bookmark) { m_prefs->capture().setScreenshotFolder(bookmark); }

// --- Notices and screenshots ---------------------------------------------------------------------------------

bool AppDelegate::shelfVisible() const { return m_panel && m_panel->isVisible(); }

void AppDelegate::showNotice(const ToastController::Content& content, double seconds)
{
    // The placement and the privacy setting are read at each notice, so neither needs an observer
    // and a change counts from the next notice on.
    applyToastSettings();
    m_toast->show(content, seconds);
}

void AppDelegate::applyToastSettings()
{
    // Without a model the field keeps its present value; the placement comes from m_prefs, which
    // is there from the start.
    if (m_model)
        m_toast->hideFromCapture = m_model->captureSwitch().hideFromScreenSharing();
    switch (m_prefs->notices().toastPlacement()) {
    case Preferences::ToastPlacement::automatic:
        m_toast->placement = ToastController::Placement::Automatic;
        break;
    case Preferences::ToastPlacement::notch:
        m_toast->placement = ToastController::Placement::Notch;
        break;
    case Preferences::ToastPlacement::top:
        m_toast->placement = ToastController::Placement::Top;
        break;
    }
}

void AppDelegate::explainMissingKeyAccess(const QString& title, const QString& detail)
{
    qCInfo(lcShell) << "explained the missing key access";
    ToastController::Content content;
    content.title = title;
    content.subtitle = detail;
    content.symbol = QStringLiteral("hand.raised.fill");
    showNotice(content, 8);
}

void AppDelegate::showCaptureToast(const ClipboardPayload& payload, const QString& source, const QString&)
{
    if (!m_model || !m_prefs->notices().copyToast() || shelfVisible())
        return;
    showNotice(ShellNotices::capture(payload, source));
}

void AppDelegate::showSavedFiles(const QList<QUrl>& files)
{
    if (const auto notice = ShellNotices::savedFiles(files))
        showNotice(*notice);
}

void AppDelegate::showNotice(const ShellNotices::Notice& notice)
{
    // There are three ways from here: a notice without a picture is shown as it is, a copied
    // picture gets its thumbnail from the picture helper, and the rest run the notice's own
    // picture function on a thread pool. The last way also serves copied pictures when there is no
    // helper.
    if (!notice.picture) {
        showNotice(notice.content, notice.seconds);
        return;
    }
    // The picture is made away from the GUI thread; the notice shows at once and the picture joins it.
    applyToastSettings();
    if (notice.copiedPicture && m_services.pictures) {
        // The picture helper draws the copy's thumbnail (as for its item); that small picture of ours is decoded here.
        QFuture<QImage> picture = m_services.pictures->pictureThumbnailOf(*notice.copiedPicture)
                                      .then(QThreadPool::globalInstance(), [](const std::optional<QByteArray>& drawn) {
                                          // No thumbnail from the helper gives a null image. This
                                          // step runs on a pool thread and captures nothing, so it
                                          // does not depend on this object still being there.
                                          return drawn ? ShellNotices::thumbnail(*drawn) : QImage();
                                      });
        m_toast->show(notice.content, std::move(picture), notice.seconds);
        return;
    }
    m_toast->show(notice.content, QtConcurrent::run(notice.picture), notice.seconds);
}

void AppDelegate::captureScreenshot(const QUrl& file)
{
    if (!m_model)
        return;
    const auto payload = ScreenshotWatcher::payload(file);
    // A file that yields no payload is passed over without a notice.
    if (!payload)
        return;
    // Taken in whether capture is paused or not; no sound, no mascot, no capture notice.
    m_model->capture().store(*payload, ScreenshotOwner::sourceName(), ScreenshotOwner::sourceID(), false);
    // The setting is read once, so the notice below says what was really done even if the setting
    // changes meanwhile.
    const bool toClipboard = m_prefs->capture().screenshotToClipboard();
    if (toClipboard)
        m_model->capture().monitor().write(*payload, false, false);
    // Screenshots have a notice setting of their own, apart from the one for copies. A payload
    // without image data gives the notice empty bytes, and the screenshot is stored either way.
    if (m_prefs->notices().screenshotToast() && !shelfVisible())
        showNotice(ShellNotices::screenshot(file, toClipboard, payload->imageData().value_or(QByteArray())));
}

} // namespace velmo
