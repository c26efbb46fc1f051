#pragma once

#include <QAbstractButton>
#include <QColor>

namespace velmo {

// The round colour button with which the sheet picks the board's background; the chosen one wears an
// accent ring. GUI thread.
class SwatchButton final : public QAbstractButton {
    Q_OBJECT
public:
    SwatchButton(const QColor& color, const QString& name, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    bool selected() const { return m_selected; }
    void setSelected(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    bool m_selected = false;
};

} // namespace velmo
