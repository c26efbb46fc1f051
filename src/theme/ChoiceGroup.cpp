/*
 * Gives a set of buttons one Tab stop and moves focus among them with the arrows, through an event
 * filter on each button. The group stores no choice: update() asks the owner's predicate, then
 * sets the focus policies and the accessibility marks from the answers. It runs at construction,
 * when focus leaves the group, and when the owner calls it.
 */
#include "theme/ChoiceGroup.h"

#include "theme/ChoiceAccessible.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace velmo {

// The predicate is called before the constructor returns, so it must be callable and its data
// ready by then.
ChoiceGroup::ChoiceGroup(const QList<QAbstractButton*>& buttons, Chosen chosen, QObject* parent)
    : QObject(parent)
    , m_chosen(std::move(chosen))
{
    for (QAbstractButton* button : buttons) {
        if (!button)
            continue;
        m_buttons.append(button);
        ChoiceAccessible::markAsChoice(button);
        button->installEventFilter(this);
    }
    update();
}

QAbstractButton* ChoiceGroup::button(qsizetype index) const
{
    // value() gives a null pointer for an index out of range, so the -1 of an unknown sender ends
    // as no button.
    return qobject_cast<QAbstractButton*>(m_buttons.value(index).data());
}

QAbstractButton* ChoiceGroup::tabStop() const
{
    QAbstractButton* first = nullptr;
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        QAbstractButton* candidate = button(i);
        if (!candidate)
            continue;
        if (m_chosen(candidate))
            return candidate;
        if (!first)
            first = candidate;
    }
    return first;
}

void ChoiceGroup::update()
{
    QAbstractButton* stop = tabStop();
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        QAbstractButton* member = button(i);
        if (!member)
            continue;
        // The others take the keyboard from the arrows and the pointer only.
        member->setFocusPolicy(member == stop ? Qt::StrongFocus : Qt::ClickFocus);
        ChoiceAccessible::setChosen(member, m_chosen(member));
    }
}

bool ChoiceGroup::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::FocusOut && type != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_buttons.size() && index < 0; ++i) {
        if (m_buttons.at(i).data() == watched)
            index = i;
    }
    QAbstractButton* pressed = button(index);
    if (!pressed)
        return QObject::eventFilter(watched, event);
    if (type == QEvent::FocusOut) {
        // The keyboard that leaves the group comes back on the chosen button, wherever the arrows left it.
        QWidget* now = QApplication::focusWidget();
        // Qt has already moved focusWidget() when the focus-out arrives, so this tells where the
        // keyboard went. A move inside the group keeps the current stop.
        if (!now || !m_buttons.contains(QPointer<QObject>(now)))
            update();
        return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keypad arrows and Enter carry the keypad modifier and still count; with Shift, Ctrl or the
    // like the key passes on.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QObject::eventFilter(watched, event);
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step = 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_returnChooses)
            return QObject::eventFilter(watched, event);
        pressed->click();
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
    // Skips hidden, disabled and destroyed buttons and does not wrap. From index 1 of four with
    // index 2 disabled, Right lands on 3; another Right stays there.
    for (qsizetype next = index + step; next >= 0 && next < m_buttons.size(); next += step) {
        QAbstractButton* target = button(next);
        if (target && target->isVisible() && target->isEnabled()) {
            // setFocus() works under ClickFocus too, so the arrows reach buttons that Tab passes
            // over.
            target->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            break;
        }
    }
    // Swallowed even at the ends, or QAbstractButton's own arrow handling could move the focus.
    return true;
}

} // namespace velmo
