#pragma once

#include <QObject>
#include <functional>

namespace velmo {

// The key equivalents of the program's commands, taken in any of its windows: Ctrl+Q quits. (The standard
// editing keys are the text fields' own.) GUI thread; installed on the application.
class MainMenuKeys final : public QObject {
    Q_OBJECT
public:
    explicit MainMenuKeys(std::function<void()> quit, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_quit;
};

} // namespace velmo
