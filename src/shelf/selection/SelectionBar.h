#pragma once

#include "model/ShelfEdge.h"
#include "platform/Scheduler.h"
#include "shelf/selection/SelectionActions.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace velmo {

class ThemeLabel;
class VelmoButton;

// The row that takes the place of the header's centre while two or more cards are selected: the count, the
// actions on the selection and the deselect button. It fades in over the centre and settles into place, and
// fades out again; the view that lies faded out is hidden a moment later. GUI thread.
class SelectionBar final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal settle READ settle WRITE setSettle)
public:
    static constexpr double fadeSeconds = 0.18;
    static constexpr Scheduler::Duration hideDelay { 200 };
    static constexpr int buttonHeight = 24;
    static constexpr int symbolWidth = 30;

    explicit SelectionBar(Scheduler& scheduler, QWidget* parent = nullptr);
    ~SelectionBar() override;

    // The header's centre, which the bar replaces while it shows.
    void setCenter(QWidget* center);
    // Sets the count text and shows or hides the bar for `count` selected items; a repeated decision does
    // not restart the fades. Returns whether the bar shows.
    bool updateBar(int count, std::optional<ShelfEdge> edge, bool draggingCards);
    bool shown() const { return m_shown; }
    // On side shelves, and where the titles do not fit, the titled buttons show their symbols only, each 30
    // points wide.
    void setSymbolsOnly(bool on);
    bool symbolsOnly() const { return m_symbolsOnly; }
    // Where even the narrow row does not fit, the count shows its number alone.
    void setShortCount(bool on);
    // Where even the symbols do not fit (a narrow side shelf), the row's gaps narrow.
    void setCompact(bool on);
    bool compact() const { return m_compact; }
    // The row's width for the count shown now, with titled buttons or with their symbols only, with its
    // regular or its narrow gaps.
    int rowWidth(bool symbolsOnly, bool compact) const;

    ThemeLabel* countLabel() const { return m_count; }
    VelmoButton* button(SelectionActions::Action action) const;
    VelmoButton* deselectButton() const { return m_deselect; }
    const QList<VelmoButton*>& buttons() const { return m_buttons; }

    QSize sizeHint() const override;

    qreal settle() const { return m_settle; }
    void setSettle(qreal y);

Q_SIGNALS:
    // A titled button was pressed.
    void actionTriggered(velmo::SelectionActions::Action action);
    // The deselect button was pressed.
    void deselectRequested();
    // The bar was hidden once its fade-out ended.
    void fadedOut();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeRow();
    void writeCount();

    Scheduler& m_scheduler;
    QWidget* m_row;
    ThemeLabel* m_count;
    QList<VelmoButton*> m_buttons;
    QList<int> m_titledWidths;
    VelmoButton* m_deselect;
    QPointer<QWidget> m_center;
    bool m_shown = false;
    bool m_symbolsOnly = false;
    bool m_compact = false;
    bool m_shortCount = false;
    int m_selected = 0;
    std::optional<ShelfEdge> m_edge;
    qreal m_settle = 0;
    Scheduler::TaskId m_settleTask = 0;
};

} // namespace velmo
