#pragma once

#include <QObject>
#include <QString>

namespace velmo {

class SettingsView;

// The screenshot folder's chooser as the settings window uses it: one chooser at a time (asking again while
// one is shown brings it to the front), a chosen folder stored as a bookmark, and the switch turned on after
// it when asked. Cancelling writes nothing. Outlives the pages (a child of the settings view), so an answer
// that comes after the user left the Screenshots section is still stored. GUI thread.
class ScreenshotFolderChoice final : public QObject {
    Q_OBJECT
public:
    // The view's one instance, made on first use.
    static ScreenshotFolderChoice& of(SettingsView& view);

    // Shows the chooser (or raises the one shown); with `enableAfter` a chosen folder also turns screenshots on.
    void choose(bool enableAfter);
    bool isOpen() const { return m_open; }
    // The stored folder's own name; "No folder chosen" when none is stored or it cannot be found any more.
    QString folderName() const;

Q_SIGNALS:
    void openChanged(bool open);

private:
    explicit ScreenshotFolderChoice(SettingsView& view);

    SettingsView& m_view;
    bool m_open = false;
};

} // namespace velmo
