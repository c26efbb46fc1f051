#pragma once

#include "theme/SoftButton.h"

namespace velmo {

// The on/off switch of the settings windows: its label, a flexible gap of at least 12, and a 38 by 22
// capsule with an 18 pt white knob that slides with the snappy spring (at once under Reduce Motion).
// Half opacity when disabled. GUI thread.
class VelmoSwitch final : public SoftButton {
    Q_OBJECT
    Q_PROPERTY(qreal knob READ knob WRITE setKnob)
public:
    explicit VelmoSwitch(const QString& label, QWidget* parent = nullptr);

    qreal knob() const { return m_knob; } // 0 off (leading end) .. 1 on (trailing end)
    void setKnob(qreal v);
    QRectF faceRect() const;
    QSize sizeHint() const override;

protected:
    void paintFace(QPainter& painter, const QRectF& rect) override;
    QPainterPath focusOutline(const QRectF& rect) const override;
    void checkStateSet() override;

private:
    qreal m_knob = 0;
};

} // namespace velmo
