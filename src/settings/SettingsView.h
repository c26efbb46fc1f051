#pragma once

#include "platform/Scheduler.h"
#include "settings/AboutLink.h"
#include "settings/SettingsSection.h"

#include <QFuture>
#include <QList>
#include <QMessageBox>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>
#include <tl/expected.hpp>

class QLabel;

class QScrollArea;
class QVBoxLayout;

namespace velmo {

class AboutPage;
class AccessibilityTrust;
class AIAssistant;
class AppUpdater;
class CaptureSwitch;
class CopyPaste;
class DesktopOpener;
class FolderBookmark;
class FolderChooser;
class HistoryList;
class ItemEdits;
class StoreMaintenance;
class TextShortcuts;
class GeneralPage;
class IntelligencePage;
class PrivacyPage;
class ShortcutsPage;
class NotificationsPage;
class Preferences;
class SettingsSidebar;
class SettingsStore;
class ShortcutPreferences;

// The settings window's content: the sidebar, a hairline and the scrolling page of the chosen section under
// its header (and above it, while it holds, the sentence of a change that could not be saved). Holds what the pages
// share (the login switch, the permission states, the erase confirmation, the stored appearance choices), checks the
// notification permission every 1.5 s while it is shown, and applies appearance changes at once. Made once by the shell
// and kept; GUI thread.
class SettingsView final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal pageRise READ pageRise WRITE setPageRise)
public:
    // The parts of the application model the pages change, and the settings they show.
    struct Services {
        CaptureSwitch& capture;
        StoreMaintenance& maintenance;
        ItemEdits& edits;
        TextShortcuts& textShortcuts;
        // The pinboards the Shelf and Rules pages list, and direct paste.
        HistoryList& history;
        CopyPaste& paste;
        bool demo;
        Preferences& prefs;
        ShortcutPreferences& shortcuts;
        SettingsStore& defaults;
        Scheduler& scheduler;
        // Writes or removes the autostart entry: a notice for the user, or the sentence of what failed.
        std::function<tl::expected<std::optional<QString>, QString>(bool)> setLoginItem;
        // Whether the autostart entry runs this program now.
        std::function<bool()> loginItemEnabled;
        // Asks whether a notification server answers on the session bus; the answer comes later.
        std::function<QFuture<bool>()> notificationStatus;
        // The screenshot folder's chooser and its bookmarks; without them no folder can be chosen.
        FolderChooser* folderChooser = nullptr;
        FolderBookmark* bookmarks = nullptr;
        // Key access (direct paste, text shortcuts); counted as granted when unset.
        AccessibilityTrust* trust = nullptr;
        // Shows what key access lacks (the platform has no prompt); without it the trust is asked instead.
        std::function<void()> explainKeyAccess = {};
        // The Intelligence, Shortcuts, Privacy and About pages' services; a page does without the ones left
        // out (tests).
        AIAssistant* assistant = nullptr;
        DesktopOpener* opener = nullptr;
        AppUpdater* updater = nullptr;
        // The About page's addresses by their keys; unset, those this build was made with.
        AboutLink::Lookup aboutLinks = {};
    };
    struct WindowSizes {
        QSize size;
        QSize minimum;
    };
    static constexpr Scheduler::Duration permissionRecheck { 1500 };
    static constexpr int windowWidth = 780;

    SettingsView(Services services, SettingsSection section, QWidget* parent = nullptr);
    ~SettingsView() override;

    // "Velmo" or, in the demo, "Velmo Preview", then the version and the build ("0.1" and "1" when unknown).
    static QString versionText(bool demo, const std::optional<QString>& version, const std::optional<QString>& build);
    // The line of this build: its project version.
    static QString versionText(bool demo);
    // The window's size for the screen's visible area (none without a screen).
    static WindowSizes windowSizes(const std::optional<QRect>& visibleArea);
    // The visible area of the screen the window opens on, of the screens' visible areas: the one that holds
    // the middle of the program's active window (where the user asked for settings by key), else the one
    // under the pointer, else the first. None without screens.
    static std::optional<QRect> screenInUse(
        const QList<QRect>& visibleAreas, const std::optional<QRect>& activeWindow, const QPoint& pointer);
    // The window's frame of `size` in the middle of that area, kept inside it.
    static QRect centredFrame(const QSize& size, const QRect& visibleArea);
    // Small print under a page: 12 pt tertiary text, wrapping.
    static QLabel* footnote(const QString& text, QWidget* parent = nullptr);

    SettingsSection section() const { return m_section; }
    // What a press of the section's sidebar row does.
    void showSection(SettingsSection section);
    SettingsSidebar* sidebar() const { return m_sidebar; }
    // How far below its place a newly shown page still is; it rises to 0.
    qreal pageRise() const { return m_pageRise; }
    void setPageRise(qreal rise);
    QLabel* headerTitle() const { return m_headerTitle; }
    QWidget* page() const { return m_page; }
    GeneralPage* generalPage() const;
    NotificationsPage* notificationsPage() const;
    IntelligencePage* intelligencePage() const;
    ShortcutsPage* shortcutsPage() const;
    PrivacyPage* privacyPage() const;
    AboutPage* aboutPage() const;

    Services& services() { return m_services; }
    // The stored appearance choices; writing one applies the look at once.
    QString appearance() const;
    void setAppearance(const QString& value);
    QString lightGlass() const;
    void setLightGlass(const QString& value);

    bool loginEnabled() const { return m_loginEnabled; }
    const QString& loginError() const { return m_loginError; }
    // The login switch was turned: writes or removes the entry, and puts the switch back to the real state
    // when that failed and the entry disagrees.
    void changeLogin(bool wanted);

    bool notificationsAllowed() const { return m_notificationsAllowed; }
    // The explanation shown after "Allow…" found no notification server; empty otherwise.
    const QString& notificationsExplanation() const { return m_notificationsExplanation; }
    // "Allow…": asks whether a notification server answers; one request at a time.
    void requestNotifications();
    bool isRequestingNotifications() const { return m_requestingNotifications; }
    // Whether the periodic re-check is scheduled (only while the window is shown).
    bool isRechecking() const { return m_recheckTask != 0; }

    // Key access as last checked (at each re-check, and when a page asks again).
    bool accessibilityTrusted() const { return m_accessibilityTrusted; }
    void refreshAccessibilityTrusted();
    // A notice's button where key access is missing: asks for it the way the platform can (it explains).
    void requestAccessibility();

    // The sentence under the header after a change the settings file did not take; hidden when empty. Cleared
    // by the next write that succeeds, and when the window goes.
    QLabel* saveFailure() const { return m_saveFailure; }

    // "Erase…": the confirmation, open until one of its buttons is chosen.
    void confirmErase();
    QMessageBox* eraseConfirmation() const { return m_eraseConfirmation; }

Q_SIGNALS:
    // A state the pages show changed (login, permissions, appearance).
    void stateChanged();
    // Key access changed at a re-check or a page's request: the one state every page showing it follows.
    void accessibilityTrustedChanged(bool trusted);
    // "Show Guide" of the About page: the shell shows the onboarding guide.
    void welcomeRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Escape and Ctrl+W close the window (a control that takes Escape itself, or a binding being recorded,
    // keeps it).
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Builds the page of the section anew (a new section, a new look).
    void buildPage();
    // The shown header and page as a picture over them that fades and sinks, then goes.
    QLabel* leavingPicture() const;
    void recheck();
    void scheduleRecheck();
    void setNotificationsAllowed(bool allowed);
    void setSaveFailure(const QString& reason);

    Services m_services;
    SettingsSection m_section;
    // The section the page shows.
    std::optional<SettingsSection> m_pageSection;
    SettingsSidebar* m_sidebar;
    QScrollArea* m_scroll;
    QLabel* m_headerIcon;
    QLabel* m_headerTitle;
    QLabel* m_saveFailure;
    QWidget* m_page = nullptr;
    QVBoxLayout* m_column;
    qreal m_pageRise = 0;
    bool m_loginEnabled = false;
    QString m_loginError;
    bool m_notificationsAllowed = false;
    QString m_notificationsExplanation;
    bool m_requestingNotifications = false;
    bool m_accessibilityTrusted = true;
    Scheduler::TaskId m_recheckTask = 0;
    QPointer<QMessageBox> m_eraseConfirmation;
    // Answers of the notification server that arrive after the view is gone are dropped.
};

} // namespace velmo
