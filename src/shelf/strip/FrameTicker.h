#pragma once

#include "platform/Scheduler.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace velmo {

// Calls its tick once per display frame while running, on the scheduler's clock: at the refresh rate of the
// screen the given widget is on (60 Hz when it is on none), frames counted from the start so that rounding to
// whole milliseconds does not drift. A tick that arrives late is simply late; the caller reads the clock.
// GUI thread.
class FrameTicker final {
public:
    FrameTicker(Scheduler& clock, QWidget* screenOf, std::function<void()> tick);
    ~FrameTicker();
    FrameTicker(const FrameTicker&) = delete;
    FrameTicker& operator=(const FrameTicker&) = delete;

    void start();
    void stop();
    bool running() const { return m_task != 0; }
    // The frame period in seconds for the widget's screen now.
    double period() const;

private:
    void schedule();
    void fire();

    Scheduler& m_clock;
    QPointer<QWidget> m_screenOf;
    std::function<void()> m_tick;
    Scheduler::TaskId m_task = 0;
    Scheduler::Duration m_start {};
    double m_period = 0;
    qint64 m_frame = 0;
};

} // namespace velmo
