#pragma once

#include <QAbstractButton>
#include <QColor>

namespace velmo {

// One colour button of the pinboard editor: a colour dot that shrinks a little inside a ring of the same
// colour while it is the chosen one. Clicking it, or pressing it through accessibility, emits clicked.
// GUI thread.
class BoardSwatch final : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal ringOpacity READ ringOpacity WRITE setRingOpacity)
    Q_PROPERTY(qreal dotScale READ dotScale WRITE setDotScale)
public:
    static constexpr qreal chosenDotScale = 0.82;

    BoardSwatch(const QColor& color, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    bool isChosen() const { return isChecked(); }
    // Marks or unmarks the swatch: the ring fades over 0.16 s and the dot springs, unless `animated` is false
    // or the user asked for less motion, when both change at once.
    void setChosen(bool chosen, bool animated);

    // Whether the editor's keys are on this swatch: it shows the focus ring (the editor's popover never takes
    // the keyboard, so the swatch never has Qt's focus).
    bool isKeyed() const { return m_keyed; }
    void setKeyed(bool keyed);

    qreal ringOpacity() const { return m_ringOpacity; }
    void setRingOpacity(qreal value);
    qreal dotScale() const { return m_dotScale; }
    void setDotScale(qreal value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override { } // only setChosen() marks a swatch

private:
    QColor m_color;
    qreal m_ringOpacity = 0;
    qreal m_dotScale = 1;
    bool m_keyed = false;
};

} // namespace velmo
