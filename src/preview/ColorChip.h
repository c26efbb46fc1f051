#pragma once

#include <QWidget>

namespace velmo {

// One colour of the palette strip: a dot and the colour's text, a ring when the colour was picked with the
// eyedropper, and the focus ring while it has the keyboard; a click (pressed and released on the chip) emits
// pressed(). GUI thread.
class ColorChip final : public QWidget {
    Q_OBJECT
public:
    ColorChip(quint32 value, bool picked, QWidget* parent = nullptr);

    quint32 value() const { return m_value; }
    bool picked() const { return m_picked; }
    bool hovered() const { return m_hovered; }
    QString hex() const;
    static QFont font();

    // What assistive technology's press does: the same as a click.
    void accessibilityPerformPress();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // A click on the chip, or Space or Return while it has the focus.
    void pressed();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    quint32 m_value;
    bool m_picked;
    bool m_hovered = false;
};

} // namespace velmo
