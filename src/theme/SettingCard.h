#pragma once

#include <QFrame>

class QVBoxLayout;

namespace velmo {

// One group of setting rows: a rounded card (radius 14) in the card colour with a hairline border, rows
// stacked 14 apart inside margins of 20 by 18, and a faint shadow in the light look only. GUI thread.
class SettingCard final : public QFrame {
    Q_OBJECT
public:
    explicit SettingCard(QWidget* parent = nullptr);

    void addRow(QWidget* row);
    QVBoxLayout* rows() const { return m_rows; }
    // The shadow's opacity in the current look: 0.035 light, none dark.
    qreal shadowOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_rows;
};

} // namespace velmo
