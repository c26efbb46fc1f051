#pragma once

#include <QWidget>

namespace velmo {

class PillButton;

// The right part of a permission row: a green "Allowed" with a check mark when granted, otherwise an
// "Allow…" pill that asks for it (allowRequested). GUI thread.
class PermissionStatus final : public QWidget {
    Q_OBJECT
public:
    PermissionStatus(bool granted, QWidget* parent = nullptr);

    bool granted() const { return m_granted; }
    void setGranted(bool granted);
    PillButton* allowButton() const { return m_allow; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The "Allow…" pill was pressed.
    void allowRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_granted;
    PillButton* m_allow;
};

} // namespace velmo
