#pragma once

#include <QStringList>
#include <QWidget>

namespace velmo {

class ChoiceGroup;
class SoftButton;

// The settings window's segmented choice: text segments of equal width on a washed track (radius 10), a
// raised card-coloured plate under the selected one that springs to a new choice (at once under Reduce
// Motion). The control never changes its own selection: a click, Space or Return emits chosen() with the
// segment's index and the owner sets the selection back; the arrows only move the focus. GUI thread.
class SegmentedControl final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal plate READ plate WRITE setPlate)
public:
    SegmentedControl(QStringList labels, int selected, QWidget* parent = nullptr);

    // -1 (or any index outside the segments) selects none and draws no plate.
    void setSelected(int index);
    int selected() const { return m_selected; }
    bool hasPlate() const { return m_selected >= 0 && m_selected < m_labels.size(); }
    // The plate's left position in segments (index 1.5 lies halfway between the second and third).
    qreal plate() const { return m_plate; }
    void setPlate(qreal position);
    SoftButton* segment(int index) const { return m_segments.value(index); }
    QRectF segmentRect(int index) const;
    // Black at 30 % in a dark look, 8 % in a light one.
    QColor plateShadow() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A segment was clicked; the selection stays until the owner sets it.
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QStringList m_labels;
    int m_selected;
    qreal m_plate;
    QList<SoftButton*> m_segments;
    ChoiceGroup* m_choice = nullptr;
};

} // namespace velmo
