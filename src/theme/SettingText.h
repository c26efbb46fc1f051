#pragma once

#include <QWidget>

class QLabel;

namespace velmo {

// The left part of a setting row: a 14 pt semibold title and, when not empty, a wrapping 12.5 pt detail in
// the secondary colour, 4 below it. GUI thread.
class SettingText final : public QWidget {
    Q_OBJECT
public:
    SettingText(const QString& title, const QString& detail, QWidget* parent = nullptr);

    QLabel* title() const { return m_title; }
    QLabel* detail() const { return m_detail; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QLabel* m_title;
    QLabel* m_detail;
};

} // namespace velmo
