#pragma once

#include "platform/Scheduler.h"
#include "theme/VelmoButton.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace velmo {

class HistoryList;
class CardStrip;
class FreshPlate;
class ShelfState;

// The plate behind the cards copied since the shelf was last opened, and the button on it that selects them
// all. It shows only on the whole, unfiltered history in copy order, and while the shelf shows. GUI thread.
class ShelfFreshMarker final : public QObject {
    Q_OBJECT
public:
    ShelfFreshMarker(HistoryList& history, bool demo, ShelfState& state, Scheduler& scheduler, CardStrip& strip,
        QWidget* window, QObject* parent = nullptr);
    ~ShelfFreshMarker() override;

    // Places the plate on a later turn (once the strip has laid out); one pending placing at a time.
    void schedule();
    // Places the plate and its button now, or hides them.
    void update();
    // Shows the select button while the pointer is over the plate and fewer than two cards are selected.
    void showButton(bool show);
    // Selects every new item, the newest focused.
    void selectFresh();
    // Hides the plate and the button (the shelf closes).
    void hide();

    FreshPlate* plate() const { return m_plate; }
    // Made on first use.
    VelmoButton* button() const { return m_button.data(); }

private:
    HistoryList& m_history;
    const bool m_demo;
    ShelfState& m_state;
    Scheduler& m_scheduler;
    CardStrip& m_strip;
    QPointer<QWidget> m_window;
    FreshPlate* m_plate;
    QPointer<VelmoButton> m_button;
    Scheduler::TaskId m_task = 0;
};

} // namespace velmo
