#pragma once

#include <QWidget>

namespace velmo {

// The rounded plate behind the run of cards copied since the shelf was last opened. It takes no clicks (they
// reach the cards above and beneath it) yet still tells when the pointer enters and leaves its area, cards on
// top of it included. Created hidden; drawn with the palette's fresh-plate fill and edge. GUI thread.
class FreshPlate final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 20;

    explicit FreshPlate(QWidget* parent = nullptr);
    ~FreshPlate() override;

    // Whether the pointer was inside the plate at the last check.
    bool pointerInside() const { return m_inside; }
    // Checks the pointer (global position) against the plate now; tells `hovered` on a change.
    void updatePointer(const QPoint& globalPosition);

Q_SIGNALS:
    // The pointer entered (true) or left (false) the plate.
    void hovered(bool inside);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setInside(bool inside);

    bool m_inside = false;
    bool m_filtering = false;
};

} // namespace velmo
