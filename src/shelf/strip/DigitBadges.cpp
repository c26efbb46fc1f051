/*
 * Turns modifier changes into a delayed show and an immediate hide, with at most one task pending
 * because each change cancels the last.
 */
#include "shelf/strip/DigitBadges.h"

namespace velmo {

DigitBadges::DigitBadges(Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
{
}

DigitBadges::~DigitBadges() { cancel(); }

void DigitBadges::commandChanged(bool down, const Context& context)
{
    cancel();
    if (down && context.windowActive && !context.typing && !context.dismissing) {
        if (context.selectedCount < 2 && !m_showing) {
            m_work = m_scheduler.after(delay, this, [this] {
                // Cleared before the signal, so listeners see pending() as false and a later
                // cancel() does not use the id of a finished task.
                m_work = 0;
                set(true);
            });
        } else if (context.selectedCount >= 2 && m_showing) {
            set(false);
        }
        return;
    }
    if (m_showing)
        set(false);
}

void DigitBadges::set(bool on)
{
    m_showing = on;
    Q_EMIT showingChanged(on);
}

void DigitBadges::cancel()
{
    if (m_work != 0)
        m_scheduler.cancel(m_work);
    m_work = 0;
}

} // namespace velmo
