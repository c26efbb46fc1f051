#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractButton;

namespace velmo {

// Buttons that offer one choice among them, kept a radio group for the keyboard: Tab comes into the group on the
// chosen button (the first where none is) and leaves it at once; the arrows move the keyboard between the buttons
// without choosing (a choice may cost something: a shorter retention deletes items, a look changes every window),
// and Space or Return chooses the button that has it. Assistive technology reads each button as a radio button,
// checked while chosen (ChoiceAccessible marks them).
// The owner says which button is chosen and calls update() whenever the choice changed. GUI thread.
class ChoiceGroup final : public QObject {
    Q_OBJECT
public:
    using Chosen = std::function<bool(const QAbstractButton*)>;

    ChoiceGroup(const QList<QAbstractButton*>& buttons, Chosen chosen, QObject* parent);

    // Puts the Tab stop on the chosen button and tells assistive technology of a changed choice.
    void update();
    // Return and Enter choose the button that has the keyboard, unless the group stands where they mean the
    // window's default button (a step of the guide, where Return goes on); Space always chooses.
    void setReturnChooses(bool chooses) { m_returnChooses = chooses; }
    QAbstractButton* tabStop() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The button at `index`; none once it is gone, or while it is being destroyed (its last focus-out comes from
    // there).
    QAbstractButton* button(qsizetype index) const;

    QList<QPointer<QObject>> m_buttons;
    Chosen m_chosen;
    bool m_returnChooses = true;
};

} // namespace velmo
