#pragma once

#include "platform/Scheduler.h"

#include <QObject>

namespace velmo {

// The Ctrl+digit badges on the first nine cards: they show once Ctrl alone has been held for a moment,
// never while the search field is being edited, while the shelf is leaving, or with two or more cards
// selected. Every change of the modifiers cancels a pending show. GUI thread.
class DigitBadges final : public QObject {
    Q_OBJECT
public:
    static constexpr Scheduler::Duration delay { 220 };

    // The state of the shelf a change of the modifiers is judged by.
    struct Context {
        bool windowActive = false;
        bool typing = false;
        bool dismissing = false;
        int selectedCount = 0;
    };

    explicit DigitBadges(Scheduler& scheduler, QObject* parent = nullptr);
    ~DigitBadges() override;

    // `down`: Ctrl alone is held now.
    void commandChanged(bool down, const Context& context);
    bool showing() const { return m_showing; }
    bool pending() const { return m_work != 0; }

Q_SIGNALS:
    // The badges are to show on the cards, or to go; told with every change of showing().
    void showingChanged(bool on);

private:
    void set(bool on);
    void cancel();

    Scheduler& m_scheduler;
    Scheduler::TaskId m_work = 0;
    bool m_showing = false;
};

} // namespace velmo
