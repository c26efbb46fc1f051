#pragma once

#include "model/MascotState.h"
#include "platform/Scheduler.h"

#include <QPainterPath>
#include <QWidget>

namespace velmo {

// The drawn mascot, a thick chevron above a pocket, at any size. It plays the states it is told (the chevron
// drops, lifts, nods or squeezes) and returns to its resting state 130 or 420 ms later. Outside a visible
// window, or under Reduce Motion, nothing moves. GUI thread.
class MascotView final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal chevronOffset READ chevronOffset WRITE setChevronOffset)
    Q_PROPERTY(qreal chevronScale READ chevronScale WRITE setChevronScale)
public:
    static constexpr QSizeF kCanvas { 820, 734 };

    explicit MascotView(QWidget* parent = nullptr);
    ~MascotView() override;

    void respond(MascotState state);
    void reset();

    MascotState state() const { return m_state; }
    MascotState restingState() const { return m_restingState; }
    void setRestingState(MascotState state) { m_restingState = state; }
    bool reduceMotionForPreview() const { return m_reducePreview; }
    void setReduceMotionForPreview(bool on) { m_reducePreview = on; }

    // The artwork's scale and top-left corner in the view.
    qreal artworkScale() const;
    QPointF artworkOrigin() const;
    QColor ink() const;
    bool returnPending() const { return m_returnTask != 0; }

    // The outlines in canvas units, filled with the ink.
    static const QPainterPath& chevronOutline();
    static const QPainterPath& pocketOutline();

    qreal chevronOffset() const { return m_offset; }
    void setChevronOffset(qreal v);
    qreal chevronScale() const { return m_scale; }
    void setChevronScale(qreal v);

Q_SIGNALS:
    // A left click released inside the view.
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void apply(MascotState state, bool animated);
    void redrawIfSeen();
    bool shownInVisibleWindow() const;
    bool reduced() const;
    void cancelReturn();

    MascotState m_state = MascotState::idle;
    MascotState m_restingState = MascotState::idle;
    bool m_reducePreview = false;
    qreal m_offset = 0;
    qreal m_scale = 1;
    // The chevron as last drawn, and where its present motion ends.
    qreal m_drawnOffset = 0;
    qreal m_drawnScale = 1;
    qreal m_restOffset = 0;
    qreal m_restScale = 1;
    Scheduler::TaskId m_returnTask = 0;
};

} // namespace velmo
