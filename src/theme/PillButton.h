#pragma once

#include "theme/SoftButton.h"

namespace velmo {

// The text button of the settings windows: a capsule 30 high, 14 of inset each side of its label; accent
// with a white title when prominent, a soft wash otherwise, a red title when destructive. GUI thread.
class PillButton final : public SoftButton {
    Q_OBJECT
public:
    PillButton(const QString& title, bool prominent, bool destructive, QWidget* parent = nullptr);

    bool prominent() const { return m_prominent; }
    bool destructive() const { return m_destructive; }
    QColor titleColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintFace(QPainter& painter, const QRectF& rect) override;
    QPainterPath focusOutline(const QRectF& rect) const override;

private:
    bool m_prominent;
    bool m_destructive;
};

} // namespace velmo
