#pragma once

#include <QWidget>

class QLabel;

namespace velmo {

class PillButton;

// The notice under a switch whose feature needs key access the program lacks: a warning symbol, the
// sentence and a button, on an orange-tinted rounded panel (radius 9, 10 of inset). GUI thread.
class KeyAccessNotice final : public QWidget {
    Q_OBJECT
public:
    KeyAccessNotice(const QString& text, QWidget* parent = nullptr);

    QLabel* text() const { return m_text; }
    PillButton* button() const { return m_button; }
    static QColor orange();

Q_SIGNALS:
    // The notice's button was pressed: key access is to be asked for.
    void accessRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QLabel* m_symbol;
    QLabel* m_text;
    PillButton* m_button;
};

} // namespace velmo
