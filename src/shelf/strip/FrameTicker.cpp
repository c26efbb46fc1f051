#include "shelf/strip/FrameTicker.h"

#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {
    constexpr double kFallbackRate = 60;
}

FrameTicker::FrameTicker(Scheduler& clock, QWidget* screenOf, std::function<void()> tick)
    : m_clock(clock)
    , m_screenOf(screenOf)
    , m_tick(std::move(tick))
{
}

FrameTicker::~FrameTicker() { stop(); }

double FrameTicker::period() const
{
    double rate = kFallbackRate;
    if (m_screenOf) {
        if (QScreen* screen = m_screenOf->screen(); screen && screen->refreshRate() > 1)
            rate = screen->refreshRate();
    }
    return 1.0 / std::clamp(rate, 30.0, 240.0);
}

void FrameTicker::start()
{
    if (running())
        return;
    m_start = m_clock.now();
    m_period = period();
    m_frame = 0;
    schedule();
}

void FrameTicker::stop()
{
    if (m_task != 0)
        m_clock.cancel(m_task);
    m_task = 0;
}

void FrameTicker::schedule()
{
    // Frame k is due at start + k periods; when frames ran late, the next is due one period from now at least
    // no earlier than the next whole frame time.
    const auto now = m_clock.now();
    const double elapsed = double((now - m_start).count()) / 1000.0;
    m_frame = std::max<qint64>(m_frame + 1, qint64(std::floor(elapsed / m_period)) + 1);
    const auto due = m_start + Scheduler::Duration(qint64(std::llround(double(m_frame) * m_period * 1000.0)));
    m_task = m_clock.after(std::max(Scheduler::Duration(1), due - now), m_screenOf, [this] { fire(); });
}

void FrameTicker::fire()
{
    m_task = 0;
    schedule();
    // The tick may stop the ticker (or start it again); it is scheduled first so that a stop cancels it.
    m_tick();
}

} // namespace velmo
