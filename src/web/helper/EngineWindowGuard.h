#pragma once

#include <QObject>

namespace velmo {

// Keeps every window the web engine opens by itself from mapping: the pop-ups of <select> elements and of date
// and time fields, autofill lists, the colour dialog, tooltips, any dialog. Each would be a top-level window
// outside the view (outside the bubble the live page lies in, and on the screen during a snapshot), and a pop-up
// grabs the pointer and keyboard of the whole display, taking what the user types into another program. Such a
// window is held off the screen before it maps and closed at the next turn, which cancels the picker in the page;
// the page's fields keep their keyboard use (the arrow keys still change a <select>'s choice). The views, the
// only windows a page has, are plain or tool windows and pass. Installed on the application; GUI thread.
class EngineWindowGuard final : public QObject {
    Q_OBJECT
public:
    explicit EngineWindowGuard(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace velmo
