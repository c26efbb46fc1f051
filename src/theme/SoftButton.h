#pragma once

#include <QAbstractButton>
#include <QPainterPath>
#include <functional>

namespace velmo {

// A button whose label the owner draws (icon buttons, rows, the switch's face). While pressed it dims to
// 0.7 and shrinks to 0.97 about its centre, springing with the snappy spring; under Reduce Motion it only
// dims. GUI thread.
class SoftButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal pressScale READ pressScale WRITE setPressScale)
public:
    explicit SoftButton(QWidget* parent = nullptr);

    // Draws the label into the given rectangle (the button's own, before scaling).
    std::function<void(QPainter&, const QRectF&)> drawLabel;

    qreal pressScale() const { return m_scale; }
    void setPressScale(qreal s);
    qreal pressedOpacity() const { return isDown() ? m_dimmed : 1.0; }
    // Checks or unchecks a button of an exclusive choice, the checked one too (which an exclusive button refuses
    // by itself): a value outside the choices leaves none checked.
    void setChoiceChecked(bool checked);
    // Whether the focus ring shows: the button has the keyboard focus, reached by the keyboard.
    bool showsFocusRing() const;
    // Draws the keyboard focus ring along `outline`: an accent line with a thin line of the window's colour
    // inside it, so that it shows on an accent face too. The kin of SoftButton draw theirs with it.
    static void drawFocusRing(QPainter& painter, const QPainterPath& outline, const QWidget* view);

protected:
    SoftButton(qreal dimmed, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    // Paints the face of subclasses; the scale and opacity are already applied.
    virtual void paintFace(QPainter& painter, const QRectF& rect);
    // Where the focus ring runs: by default a rounded rectangle just inside the button's edge.
    virtual QPainterPath focusOutline(const QRectF& rect) const;
    void nextCheckState() override;

private:
    void pressChanged(bool down);

    qreal m_dimmed;
    qreal m_scale = 1;
};

} // namespace velmo
