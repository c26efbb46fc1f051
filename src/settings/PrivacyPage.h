#pragma once

#include <QWidget>
#include <optional>

class QLabel;

namespace velmo {

class ApplicationChooser;
class PermissionStatus;
class PillButton;
class SettingCard;
class SettingText;
class RemoveButton;
class SettingsView;
class SlidingRows;
class VelmoSwitch;

// The Privacy section: whether sensitive copies are stored, screen sharing (which X11 cannot keep Velmo out
// of: shown, stored, never claimed), link previews, the applications whose copies are never kept, where the
// history lives, and the two permissions the program depends on. Controls write into the preferences or the
// model; key access is the window's, which looks at it again every 1.5 s. GUI thread.
class PrivacyPage final : public QWidget {
    Q_OBJECT
public:
    explicit PrivacyPage(SettingsView& view, QWidget* parent = nullptr);

    void refresh();

    // "Add App…": the chooser of installed applications, free-standing, one at a time (a second press raises
    // it, also after the section was left and shown again); the one it picks is ignored from then on, also when
    // the page is gone by then.
    void addApplication();
    // Ignores an application given its ID; false (and nothing changes) when the ID is malformed.
    bool ignoreApplication(const QString& id);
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
    QStringList ignoredIDs() const;
    QStringList ignoredNames() const;
    RemoveButton* removeButton(const QString& id) const;
    SlidingRows* ignoredRows() const { return m_ignoredRows; }
    PillButton* addButton() const { return m_add; }
    ApplicationChooser* appChooser() const;
    PillButton* revealButton() const { return m_reveal; }
    PermissionStatus* clipboardStatus() const { return m_clipboard; }
    PermissionStatus* accessibilityStatus() const { return m_accessibility; }

private:
    void rebuildRows();
    QWidget* ignoredRow(const QString& id, const QString& name);

    SettingsView& m_view;
    VelmoSwitch* m_sensitive;
    VelmoSwitch* m_screenSharing;
    SettingText* m_screenSharingText;
    VelmoSwitch* m_linkPreviews;
    SettingCard* m_ignoredCard;
    SlidingRows* m_ignoredRows;
    PillButton* m_add;
    PillButton* m_reveal;
    PermissionStatus* m_clipboard;
    PermissionStatus* m_accessibility;
    QLabel* m_heading;
};

} // namespace velmo
