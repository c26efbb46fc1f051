#pragma once

#include "shelf/strip/ShelfScrollView.h"

#include <QPointer>
#include <QWidget>

namespace velmo {

// The shelf's window: frameless, above other windows, translucent around its rounded surface. It can take
// the keyboard focus. Wheel events that no view inside took still scroll the card strip. GUI thread.
class ShelfWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int initialWidth = 1150;
    static constexpr int initialHeight = 396;

    explicit ShelfWindow(QWidget* parent = nullptr);

    // The strip that wheel events outside any scrollable strip go to.
    ShelfScrollView* wheelTarget() const { return m_wheelTarget; }
    void setWheelTarget(ShelfScrollView* target) { m_wheelTarget = target; }

Q_SIGNALS:
    // The window gained or lost the keyboard focus.
    void activeChanged(bool active);
    // After every resize.
    void resized();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<ShelfScrollView> m_wheelTarget;
};

} // namespace velmo
