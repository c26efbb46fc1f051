#pragma once

#include "platform/Scheduler.h"
#include "theme/VelmoButton.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

namespace velmo {

// A row of tab buttons over two drawn layers: the selection pill that springs under the selected tab and a
// softer hover pill that follows the pointer and fades shortly after it leaves. Tabs that do not fit are
// detached, lowest visibility priority first. The owner gives the buttons and decides what they mean.
// GUI thread.
class TabStrip final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QRectF indicatorRect READ indicatorRect WRITE setIndicatorRect)
    Q_PROPERTY(qreal indicatorOpacity READ indicatorOpacity WRITE setIndicatorOpacity)
    Q_PROPERTY(QRectF hoverRect READ hoverRect WRITE setHoverRect)
    Q_PROPERTY(qreal hoverOpacity READ hoverOpacity WRITE setHoverOpacity)
public:
    // The priority a tab must keep (the shelf's kind tabs); pinboard tabs use lower ones.
    static constexpr int kRequired = 1000;

    explicit TabStrip(QWidget* parent = nullptr);
    ~TabStrip() override;

    // Replaces the tabs; the strip takes the buttons. Buttons beyond the list of priorities are hidden; tabs
    // that are not among the new ones are deleted later.
    void setTabs(const QList<VelmoButton*>& tabs, const QList<int>& priorities);
    void select(VelmoButton* tab);

    VelmoButton* current() const { return m_current; }
    VelmoButton* hoverTarget() const { return m_hoverTarget; }
    QList<VelmoButton*> tabs() const;
    // Whether the tab was detached because the strip is too narrow.
    bool isDetached(const VelmoButton* tab) const;

    QRectF indicatorRect() const { return m_indicatorRect; }
    void setIndicatorRect(const QRectF& r);
    qreal indicatorOpacity() const { return m_indicatorOpacity; }
    void setIndicatorOpacity(qreal o);
    QRectF hoverRect() const { return m_hoverRect; }
    void setHoverRect(const QRectF& r);
    qreal hoverOpacity() const { return m_hoverOpacity; }
    void setHoverOpacity(qreal o);

    // The look now, for inspection: the indicator's fill, and whether it wears the hairline and shadow.
    QColor indicatorFill() const;
    QColor hoverFill() const;
    bool indicatorOutlined() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Tab {
        QPointer<VelmoButton> button;
        int priority;
        bool detached;
    };
    bool darkLook() const;
    void relayout();
    void hover(VelmoButton* tab, bool hovering);
    void place(bool animated);
    bool holdsIndicator(const VelmoButton* tab) const;

    QList<Tab> m_tabs;
    QPointer<VelmoButton> m_current;
    QPointer<VelmoButton> m_hoverTarget;
    Scheduler::TaskId m_hoverExit = 0;
    QRectF m_indicatorRect;
    QRectF m_indicatorTarget;
    qreal m_indicatorOpacity = 0;
    bool m_indicatorShown = false; // where the opacity is heading
    QRectF m_hoverRect;
    qreal m_hoverOpacity = 0;
    bool m_laying = false;
};

} // namespace velmo
