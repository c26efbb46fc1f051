/*
 * Runs a short chain of scheduled tasks on every showing, a response in the given state and then a
 * blink, and drops whatever is still pending on hide or destruction.
 */
#include "onboarding/OnboardingMascot.h"

#include "theme/MascotView.h"

namespace velmo {

OnboardingMascot::OnboardingMascot(Scheduler& scheduler, MascotState state, Scheduler::Duration delay, QWidget* parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
    , m_state(state)
    , m_delay(delay)
    , m_mascot(new MascotView(this))
{
    setFixedSize(96, 92);
}

OnboardingMascot::~OnboardingMascot() { cancel(); }

void OnboardingMascot::cancel()
{
    m_scheduler.cancel(m_play);
    m_scheduler.cancel(m_blink);
    m_play = m_blink = 0;
}

void OnboardingMascot::resizeEvent(QResizeEvent*) { m_mascot->setGeometry(rect()); }

void OnboardingMascot::showEvent(QShowEvent*)
{
    cancel();
    m_play = m_scheduler.after(m_delay, this, [this] {
        // Cleared as the task runs, so that the two ids name only tasks still pending when
        // cancel() is called.
        m_play = 0;
        m_mascot->respond(m_state);
        m_blink = m_scheduler.after(std::chrono::milliseconds(1400), this, [this] {
            m_blink = 0;
            m_mascot->respond(MascotState::blink);
        });
    });
}

void OnboardingMascot::hideEvent(QHideEvent*) { cancel(); }

} // namespace velmo
