#pragma once

#include "model/MascotState.h"

#include <QWidget>

class QCheckBox;
class QLabel;

namespace velmo {

class MascotView;
class VelmoButton;

// A small window that shows the mascot large and plays each of its states with a button and a caption.
// GUI thread.
class MascotStudio final : public QWidget {
    Q_OBJECT
public:
    explicit MascotStudio(QWidget* parent = nullptr);

    MascotView* mascot() const { return m_mascot; }
    QLabel* caption() const { return m_caption; }
    QCheckBox* reduceMotion() const { return m_reduceMotion; }
    VelmoButton* button(const QString& title) const;

    // Plays a state as its button does.
    void play(MascotState state);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    MascotView* m_mascot;
    QLabel* m_headline;
    QLabel* m_caption;
    QCheckBox* m_reduceMotion;
    QList<VelmoButton*> m_buttons;
};

} // namespace velmo
