#pragma once

#include <QWidget>

class QLabel;

namespace velmo {

class PillButton;
class ScreenshotFolderChoice;
class SettingsView;
class SlidingRow;
class VelmoSwitch;

// The Screenshots section: saving new screenshots from the chosen folder into the history, the folder row
// with its chooser, copying each screenshot to the clipboard and its notice. Switches write straight into the
// preferences; the shell starts and stops the watcher from them. GUI thread.
class ScreenshotsPage final : public QWidget {
    Q_OBJECT
public:
    explicit ScreenshotsPage(SettingsView& view, QWidget* parent = nullptr);

    void refresh();

    VelmoSwitch* screenshotsSwitch() const { return m_screenshots; }
    QWidget* folderRow() const { return m_folderRow; }
    // Whether the folder row is shown, or on its way in (it slides in and out under the switch).
    bool folderRowShown() const;
    QLabel* folderName() const { return m_folderName; }
    PillButton* chooseButton() const { return m_choose; }
    VelmoSwitch* clipboardSwitch() const { return m_clipboard; }
    VelmoSwitch* toastSwitch() const { return m_toast; }
    QLabel* footnote() const { return m_footnote; }

private:
    SettingsView& m_view;
    ScreenshotFolderChoice& m_choice;
    VelmoSwitch* m_screenshots;
    QWidget* m_folderRow;
    SlidingRow* m_folderSlide;
    QLabel* m_folderIcon;
    QLabel* m_folderName;
    PillButton* m_choose;
    VelmoSwitch* m_clipboard;
    VelmoSwitch* m_toast;
    QLabel* m_footnote;
};

} // namespace velmo
