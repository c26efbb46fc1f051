#pragma once

#include "model/MascotState.h"
#include "platform/Scheduler.h"

#include <QWidget>

namespace velmo {

class MascotView;

// The ready step's mascot: plays one state `delay` after it is shown and blinks 1.4 s after that, once per
// showing. Hidden or destroyed, it plays nothing more. Timed on the injected scheduler. GUI thread.
class OnboardingMascot final : public QWidget {
    Q_OBJECT
public:
    OnboardingMascot(Scheduler& scheduler, MascotState state, Scheduler::Duration delay, QWidget* parent = nullptr);
    ~OnboardingMascot() override;

    MascotView* mascot() const { return m_mascot; }
    QSize sizeHint() const override { return QSize(96, 92); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void cancel();

    Scheduler& m_scheduler;
    MascotState m_state;
    Scheduler::Duration m_delay;
    MascotView* m_mascot;
    Scheduler::TaskId m_play = 0;
    Scheduler::TaskId m_blink = 0;
};

} // namespace velmo
