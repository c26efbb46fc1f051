#pragma once

#include <QObject>
#include <functional>

namespace velmo {

// The key equivalents of the program's commands, taken in any of its windows: Ctrl+Q quits, Ctrl+, opens the settings.
// (The standard editing keys are the text fields' own.) GUI thread; installed on the application.
class MainMenuKeys final : public QObject {
    Q_OBJECT
public:
    explicit MainMenuKeys(std::function<void()> quit, std::function<void()> settings = {}, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_quit;
    std::function<void()> m_settings;
};

} // namespace velmo
