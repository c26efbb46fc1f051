#pragma once

#include <QWidget>

namespace velmo {

// The permissions step's miniature of where key access lives: a path line above a row with the program's
// icon, its name and a switch that shows whether the X server grants key access. Only draws. GUI thread.
class OnboardingSettingsRow final : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingSettingsRow(bool on, QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    // The switch's knob rectangle, at the trailing end when on.
    QRectF knobRect() const;
    QSize sizeHint() const override { return QSize(400, 74); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF rowRect() const;
    QRectF capsuleRect() const;

    bool m_on;
};

} // namespace velmo
