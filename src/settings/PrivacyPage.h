#pragma once

#include "platform/Scheduler.h"

#include <QFileDialog>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace velmo {

class PermissionStatus;
class PillButton;
class SettingCard;
class SettingText;
class SettingsView;
class SoftButton;
class VelmoSwitch;

// The Privacy section: whether sensitive copies are stored, screen sharing (which X11 cannot keep Velmo out
// of: shown, stored, never claimed), link previews, the applications whose copies are never kept, where the
// history lives, and the two permissions the program depends on. Controls write into the preferences or the
// model; key access is looked at again every 1.5 s while the page exists. GUI thread.
class PrivacyPage final : public QWidget {
    Q_OBJECT
public:
    explicit PrivacyPage(SettingsView& view, QWidget* parent = nullptr);
    ~PrivacyPage() override;

    void refresh();

    // "Add App…": a chooser of desktop entries, free-standing; the one it picks is ignored from then on.
    void addApplication();
    // Ignores the application of a chosen desktop entry; false (and nothing changes) when it is none.
    bool ignoreDesktopFile(const QString& path);
    // "Stop ignoring": takes every line equal to `id` out of the list.
    void stopIgnoring(const QString& id);
    // "Show in Folder": the folder the history file is in, asked of the history itself; its parent when the
    // folder is gone. None without a history.
    std::optional<QString> storageFolder() const;
    void revealStorage();

    VelmoSwitch* sensitiveSwitch() const { return m_sensitive; }
    VelmoSwitch* screenSharingSwitch() const { return m_screenSharing; }
    SettingText* screenSharingText() const { return m_screenSharingText; }
    VelmoSwitch* linkPreviewsSwitch() const { return m_linkPreviews; }
    // The shown rows of ignored applications, top to bottom: their IDs, names and remove buttons.
    QStringList ignoredIDs() const { return m_rowIDs; }
    QStringList ignoredNames() const;
    SoftButton* removeButton(const QString& id) const { return m_removeButtons.value(id); }
    PillButton* addButton() const { return m_add; }
    QFileDialog* appChooser() const { return m_chooser; }
    PillButton* revealButton() const { return m_reveal; }
    PermissionStatus* clipboardStatus() const { return m_clipboard; }
    PermissionStatus* accessibilityStatus() const { return m_accessibility; }

private:
    void rebuildRows();
    void recheck();

    SettingsView& m_view;
    VelmoSwitch* m_sensitive;
    VelmoSwitch* m_screenSharing;
    SettingText* m_screenSharingText;
    VelmoSwitch* m_linkPreviews;
    SettingCard* m_ignoredCard;
    QVBoxLayout* m_ignoredRows;
    QStringList m_rowIDs;
    QMap<QString, SoftButton*> m_removeButtons;
    QList<QLabel*> m_rowNames;
    PillButton* m_add;
    QPointer<QFileDialog> m_chooser;
    PillButton* m_reveal;
    PermissionStatus* m_clipboard;
    PermissionStatus* m_accessibility;
    QLabel* m_heading;
    Scheduler::TaskId m_recheck = 0;
};

} // namespace velmo
