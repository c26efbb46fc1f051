#pragma once

#include "app/prefs/ShortcutPreferences.h"
#include "app/services/AppUpdater.h"
#include "app/services/GlobalShortcut.h"
#include "app/services/ReminderCenter.h"
#include "capture/DirectPaste.h"
#include "capture/ScreenshotOwner.h"
#include "capture/ScreenshotWatcher.h"
#include "model/ClipboardPayload.h"
#include "model/MascotState.h"
#include "settings/SettingsSection.h"
#include "shell/AppMenuActions.h"
#include "shell/ShellNotices.h"
#include "shell/ShellServices.h"
#include "theme/AnchoredPanel.h"
#include "theme/MenuPopover.h"
#include "theme/ToastController.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class AIAssistant;
class AppModel;
class FolderChooser;
class HistoryStore;
class Preferences;
class Shelf;
class StatusItem;
class ToastNotices;
class DemoHistory;
class MascotStudio;
class SettingsView;
class WindowStates;
class OnboardingWindow;
class ShellDialogs;
class StoreError;

// The program's shell: builds the history, the model, the shelf and the hot key in their fixed order,
// owns the status item and its menu, applies setting changes as they happen, shows the notices, takes
// screenshots into the history and shuts everything down on quit. One per process; GUI thread.
class AppDelegate final : public QObject, public ScreenshotOwner, private AppMenuActions {
    Q_OBJECT
public:
    struct Options {
        bool demo = false;
        bool launchedAtLogin = false;
        // Where the history lives; $XDG_DATA_HOME/Velmo when empty (ignored by the demo).
        QString historyFolder;
        // The demo's sample photograph.
        QString samplePicture;
        // This build's identity, as the updater knows it.
        QString buildIdentifier = QStringLiteral("app.velmo.Velmo");
        // Wall-clock time; the current time when unset.
        std::function<QDateTime()> clock;
        // Whether to make a tray icon (tests without a desktop leave it out).
        bool statusItem = true;
        // The program's own icon (a file or resource path); none when empty.
        QString iconFile;
        // Where the onboarding guide asks for the screenshot folder; none in tests that leave it out.
        FolderChooser* folderChooser = nullptr;
    };
    // Builds the shelf once the model exists; the program runs without one when unset.
    using ShelfFactory = std::function<std::unique_ptr<Shelf>(AppModel&, ShortcutPreferences&)>;

    static inline const QString failureTitle = QStringLiteral("Velmo couldn’t open your history");
    static inline const QString historySetAsideTitle = QStringLiteral("Velmo started a new history");
    static inline const QString shortcutUnavailable
        = QStringLiteral("Your global shortcut is unavailable. Choose another combination.");
    static constexpr int onboardingVersion = 1;

    // `dialogs` answers the shell's alerts, confirmations and its end; it outlives the shell.
    AppDelegate(ShellServices services, ShellDialogs& dialogs, Options options, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The synchronous start-up: the appearance, the updater, the menus and the status item; then the launch
    // task that opens the history (off the GUI thread) runs on a later turn of the event loop.
    void finishLaunching();
    // The application was opened again (a second launch): shows the shelf.
    void reopen();
    // Called once when the program quits: shuts the model down and lets go of the hot key.
    void terminate();

    ShelfFactory shelfFactory;
    // Where the settings window is kept off the taskbar while "Show in taskbar" is off; none leaves it listed.
    WindowStates* windowStates = nullptr;

    AppModel* model() const { return m_model.get(); }
    Shelf* shelf() const { return m_panel.get(); }
    Preferences& prefs() const { return *m_prefs; }
    ShortcutPreferences& shortcuts() { return m_shortcuts; }
    GlobalShortcut& hotKey() { return m_shortcut; }
    ToastController& toast() { return *m_toast; }
    MenuPopover& appMenu() { return m_appMenu; }
    ReminderCenter& reminders() { return m_reminders; }
    // The AI actions on the local language model; none without one.
    AIAssistant* assistant() const { return m_assistant.get(); }
    AppUpdater& updater() { return m_updater; }
    DirectPaste& directPaste() { return m_directPaste; }
    StatusItem* statusItem() const { return m_statusItem; }
    bool isDemo() const { return m_options.demo; }
    bool launchedAtLogin() const { return m_options.launchedAtLogin; }
    QString historyFolder() const { return m_historyFolder; }
    // The status item's tooltip ("Velmo · Alt+Shift+Space").
    QString statusToolTip() const { return m_toolTip; }
    // What the launch tail showed: "shelf", "nothing" (a login launch) or "onboarding".
    QString launchShown() const { return m_launchShown; }

    // The application menu beside `anchor` (global coordinates), or closes it when it is open.
    void presentMenu(const QRect& anchor, AnchoredPanel::Edge edge, bool byKey = false);
    // The application menu's entries for the state now.
    QList<QList<MenuEntry>> menuGroups();
    void checkForUpdates() override;
    void eraseAfterConfirmation();
    // "Meet Velmo" of the demo's menu: a new mascot studio in place of any earlier one, shown in front.
    void openMascotStudio() override;
    MascotStudio* mascotStudio() const { return m_mascotStudio.get(); }
    // The settings window: made on the first request and kept; each request hides the shelf, centres the
    // window when it is not shown, and brings it to the front at `section` (the section it last showed when
    // none is given).
    void showSettings(std::optional<SettingsSection> section = std::nullopt);
    SettingsView* settingsWindow() const { return m_settings.get(); }
    // The settings section a notice of the status line sends the user to, or none.
    static std::optional<SettingsSection> settingsSectionOfNotice(const QString& message);
    // The onboarding guide in front: the open one, or a new one (the shelf is hidden first). Nothing before
    // the model exists.
    void showOnboarding();
    OnboardingWindow* onboarding() const { return m_onboarding.get(); }

    // The explanation that stands in for the system's prompt for key access: what stops working (`title`)
    // and what is missing (`detail`).
    void explainMissingKeyAccess(const QString& title, const QString& detail);
    // The capture notice, when copy notices are on and the shelf is not showing.
    void showCaptureToast(const ClipboardPayload& payload, const QString& source, const QString& sourceID);

    // ScreenshotOwner
    ScreenshotWatcher& screenshots() override { return m_screenshots; }
    void observeScreenshotSettings() override;
    void storeRenewedBookmark(const QByteArray& bookmark) override;
    void captureScreenshot(const QUrl& file) override;

Q_SIGNALS:
    // The launch task ended with the model, the shelf and the hot key in place.
    void launched();
    // The history could not be opened; the alert was shown.
    void launchFailed(const QString& sentence);

private:
    // AppMenuActions
    void showShelf() override;
    void pause(std::optional<std::chrono::seconds> duration) override;
    void resume() override;
    void erase() override { eraseAfterConfirmation(); }
    void openSettings() override { showSettings(); }
    void quit() override;

    void migrateAppearance();
    void setupMenu();
    void launch();
    void storeOpened(std::unique_ptr<HistoryStore> store);
    void fail(const QString& sentence);
    // The alert that says where a damaged or foreign history file went.
    void tellHistorySetAside(const QString& sentence);
    void wireShelf();
    void wireHotKey();
    void registerHotKey();
    void shortcutsChanged();
    void observePreferences();
    void applyDock(bool show);
    // Keeps the settings window off the taskbar, or lists it again, as "Show in taskbar" says.
    void applySettingsListing();
    void seedFirstContent();
    void launchTail();
    void later(std::function<void()> effect);
    bool shelfVisible() const;
    void showNotice(const ToastController::Content& content, double seconds);
    // A notice whose picture, if it has one, is made on a worker thread and joins the shown notice.
    void showNotice(const ShellNotices::Notice& notice);
    // The notice's placement and capture setting as the user has them now.
    void applyToastSettings();
    void showSavedFiles(const QList<QUrl>& files);
    QWidget* menuAnchor(const QRect& anchor, AnchoredPanel::Edge edge);

    ShellServices m_services;
    ShellDialogs& m_dialogs;
    Options m_options;
    std::unique_ptr<Preferences> m_prefs;
    ShortcutPreferences m_shortcuts;
    GlobalShortcut m_shortcut;
    ToastController* m_toast;
    std::unique_ptr<ToastNotices> m_stackHUD;
    MenuPopover m_appMenu;
    AppUpdater m_updater;
    ReminderCenter m_reminders;
    DirectPaste m_directPaste;
    ScreenshotWatcher m_screenshots;
    StatusItem* m_statusItem = nullptr;
    // The point the application menu opens from: a one-pixel window, since the tray and the shelf name a
    // place on the screen rather than a widget.
    std::unique_ptr<QWidget> m_menuAnchor;

    QString m_historyFolder;
    std::unique_ptr<HistoryStore> m_store;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<Shelf> m_panel;
    std::unique_ptr<DemoHistory> m_demoHistory;
    std::unique_ptr<MascotStudio> m_mascotStudio;
    std::unique_ptr<AIAssistant> m_assistant;
    std::unique_ptr<SettingsView> m_settings;
    std::unique_ptr<OnboardingWindow> m_onboarding;
    QString m_toolTip;
    QString m_launchShown;
    bool m_launchStarted = false;
    bool m_terminated = false;
};

} // namespace velmo
