#pragma once

#include "theme/SoftButton.h"

namespace velmo {

// The remove button of the settings lists: a 16 pt disc in the tertiary colour with a minus cut out, named
// for the row it removes; its look when pressed is the soft button's. GUI thread.
class RemoveButton final : public SoftButton {
    Q_OBJECT
public:
    RemoveButton(const QString& accessibleName, const QString& help, QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 20, 20 }; }

protected:
    void paintFace(QPainter& painter, const QRectF& rect) override;
};

} // namespace velmo
