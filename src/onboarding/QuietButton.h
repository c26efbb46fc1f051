#pragma once

#include <QAbstractButton>

namespace velmo {

// The guide's text-only button: 13 pt medium, in the secondary colour or (accent) the accent text colour, 30
// high and as wide as its label; dims to 0.6 while held, with no background, border or hover. GUI thread.
class QuietButton final : public QAbstractButton {
    Q_OBJECT
public:
    QuietButton(const QString& title, bool accent, QWidget* parent = nullptr);

    bool accent() const { return m_accent; }
    QColor titleColor() const;
    qreal currentOpacity() const { return isDown() ? 0.6 : 1.0; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    bool m_accent;
};

} // namespace velmo
