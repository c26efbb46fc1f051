#pragma once

#include <QWidget>
#include <functional>

namespace velmo {

class PillButton;

// The right part of a permission row: a green "Allowed" with a check mark when granted, otherwise an
// "Allow…" pill that runs the action. GUI thread.
class PermissionStatus final : public QWidget {
    Q_OBJECT
public:
    PermissionStatus(bool granted, std::function<void()> action, QWidget* parent = nullptr);

    bool granted() const { return m_granted; }
    void setGranted(bool granted);
    PillButton* allowButton() const { return m_allow; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_granted;
    PillButton* m_allow;
};

} // namespace velmo
