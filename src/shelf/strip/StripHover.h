#pragma once

#include "platform/Scheduler.h"

#include <QPoint>
#include <functional>
#include <optional>

namespace velmo {

class CardStrip;

// Keeps the hover of a card strip's cards true to a resting pointer while the cards move under it: a check at
// every scroll step and a last one a moment after the scrolling ends. GUI thread.
class StripHover final {
public:
    // The last check after the last scroll step.
    static constexpr Scheduler::Duration kSettle { 150 };

    StripHover(Scheduler& clock, CardStrip& strip);
    ~StripHover();
    StripHover(const StripHover&) = delete;
    StripHover& operator=(const StripHover&) = delete;

    // Where the pointer is, in global coordinates; none when unknown. QCursor::pos() unless a test sets it.
    void setPointerSource(std::function<std::optional<QPoint>()> source);
    // Sets each card in view's hover to whether the pointer is over it now; on a change the card re-elevates
    // and its onHover hears the new state. Only while the strip's window is visible.
    void sync();
    // Restarts the one pending check, kSettle from now. Every scroll step calls it.
    void settleAfterScroll();
    bool settlePending() const { return m_settle != 0; }

private:
    Scheduler& m_clock;
    CardStrip& m_strip;
    std::function<std::optional<QPoint>()> m_pointer;
    Scheduler::TaskId m_settle = 0;
};

} // namespace velmo
