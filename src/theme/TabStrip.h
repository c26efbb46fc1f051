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
// detached, lowest visibility priority first (one of the required priority only where the strip is too narrow
// for all of them), and an overflow button at the end of the row offers them. The owner gives the buttons and decides
// what they mean. GUI thread.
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
    // Lays the tabs out for the width now (a resize does it too, but only once the strip is shown).
    void relayout();
    void select(VelmoButton* tab);

    VelmoButton* current() const { return m_current; }
    VelmoButton* hoverTarget() const { return m_hoverTarget; }
    QList<VelmoButton*> tabs() const;
    // Whether the tab was detached because the strip is too narrow.
    bool isDetached(const VelmoButton* tab) const;
    // The detached tabs in their order; the overflow button shows while there are any.
    QList<VelmoButton*> detachedTabs() const;
    VelmoButton* overflowButton() const { return m_overflow; }
    // The width the tabs of the required priority and the chosen tab take side by side at their ease; on a
    // narrower strip every tab gives up some padding, and below minimumSizeHint() (their cut widths and, when
    // other tabs may give way, the overflow button) one of them is cut off.
    int requiredWidth() const;
    // The least a strip holds: the chosen tab (else the first) with its padding cut, and the button that offers
    // the rest.
    int leastWidth() const;
    // The width the shown tabs and the overflow button take now, from the strip's left edge.
    int usedWidth() const;
    // Whether the tabs gave up some of their padding for lack of room.
    bool isCompact() const { return m_compact; }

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
    // The chosen tab's edge, at least 3:1 against the shelf in every look.
    QColor indicatorEdge() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The overflow button was pressed: the owner offers the detached tabs, anchored at the button.
    void overflowRequested(QWidget* anchor);
    // The tabs want their room measured again (a tab without room was chosen, or a tab changed its width): the
    // owner sizes the strip now, before the strip lays its tabs out.
    void roomWanted();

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
    // The overflow button's width and spacing when some tabs may give way, else 0.
    int overflowNeed() const;
    // The width of the tabs the strip holds whatever its width (the required ones and the chosen one), each less
    // `saving`.
    int heldWidth(int saving) const;
    void hover(VelmoButton* tab, bool hovering);
    void place(bool animated);
    bool holdsIndicator(const VelmoButton* tab) const;

    QList<Tab> m_tabs;
    VelmoButton* m_overflow;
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
    bool m_compact = false;
};

} // namespace velmo
