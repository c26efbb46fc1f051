#pragma once

#include <QObject>

namespace velmo {

// Tells of pointer button presses anywhere on the screen, in any application's window, while it runs: what
// closes a popover when the user clicks into another application although none of our windows was active.
// Starts and stops are counted; it runs while a start is not matched by a stop, and costs nothing otherwise.
// GUI thread.
class PointerWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    // A button went down (wheel steps are not presses).
    void pressed();
};

} // namespace velmo
