#pragma once

#include <QObject>

namespace velmo {

// The key equivalents of the program's commands, taken in any of its windows: Ctrl+Q quits, Ctrl+, opens the settings.
// (The standard editing keys are the text fields' own.) GUI thread; installed on the application.
class MainMenuKeys final : public QObject {
    Q_OBJECT
public:
    explicit MainMenuKeys(QObject* parent = nullptr);

Q_SIGNALS:
    // Ctrl+Q was pressed in a window of ours.
    void quitRequested();
    // Ctrl+, was pressed in a window of ours.
    void settingsRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace velmo
