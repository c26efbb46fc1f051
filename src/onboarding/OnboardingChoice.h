#pragma once

#include <QWidget>

class QLabel;

namespace velmo {

class VelmoSwitch;

// One choice of the guide's preferences and privacy steps: a bold title with a wrapping detail below it and
// a switch at the trailing end, or another control in the switch's place. GUI thread.
class OnboardingChoice final : public QWidget {
    Q_OBJECT
public:
    // A row with a switch.
    OnboardingChoice(const QString& title, const QString& detail, QWidget* parent = nullptr);
    // A row with `control` (a menu, a button) where the switch would be.
    OnboardingChoice(const QString& title, const QString& detail, QWidget* control, QWidget* parent);

    VelmoSwitch* toggle() const { return m_switch; }
    QLabel* detailLabel() const { return m_detail; }
    void setDetail(const QString& detail);

private:
    void build(const QString& title, const QString& detail, QWidget* control);

    VelmoSwitch* m_switch = nullptr;
    QLabel* m_detail = nullptr;
};

} // namespace velmo
