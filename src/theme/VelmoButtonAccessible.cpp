#include "theme/VelmoButtonAccessible.h"

#include "theme/ChoiceAccessible.h"
#include "theme/VelmoButton.h"

namespace velmo {

namespace {
    QAccessible::Role velmoButtonRole(const VelmoButton* button)
    {
        switch (button->style()) {
        case VelmoButton::Style::Tab:
            return QAccessible::PageTab;
        case VelmoButton::Style::Menu:
            return QAccessible::MenuItem;
        default:
            // One of a group's choices reads as a radio button; a toggle as a check box: its on/off state is
            // heard as checked or not.
            if (ChoiceAccessible::isChoice(button))
                return QAccessible::RadioButton;
            return button->isToggle() ? QAccessible::CheckBox : QAccessible::Button;
        }
    }
} // namespace

VelmoButtonAccessible::VelmoButtonAccessible(VelmoButton* button)
    : QAccessibleWidget(button, velmoButtonRole(button))
{
}

VelmoButton* VelmoButtonAccessible::button() const { return static_cast<VelmoButton*>(widget()); }

// Asked each time: a button becomes a toggle after it was made.
QAccessible::Role VelmoButtonAccessible::role() const { return velmoButtonRole(button()); }

QString VelmoButtonAccessible::text(QAccessible::Text t) const
{
    QString s = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && s.isEmpty())
        s = button()->text().isEmpty() ? button()->toolTip() : button()->text();
    return s;
}

QAccessible::State VelmoButtonAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    const VelmoButton* b = button();
    switch (b->style()) {
    case VelmoButton::Style::Tab:
        s.selectable = true;
        s.selected = b->isSelected();
        break;
    case VelmoButton::Style::Menu:
        // The rows of a popover menu never take the keyboard: the highlighted row is the one the keys act on.
        s.focusable = true;
        s.focused = s.focused || b->rowHighlighted();
        if (b->accessory() == QStringLiteral("✓"))
            s.checkable = s.checked = true;
        break;
    default:
        if (ChoiceAccessible::isChoice(b)) {
            s.checkable = true;
            s.checked = ChoiceAccessible::isChosen(b);
        } else if (b->isToggle()) {
            s.checkable = true;
            s.checked = b->isSelected();
        }
        break;
    }
    return s;
}

QStringList VelmoButtonAccessible::actionNames() const { return { pressAction() }; }

void VelmoButtonAccessible::doAction(const QString& actionName)
{
    if (actionName == pressAction() && button()->isEnabled())
        button()->click();
}

QStringList VelmoButtonAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (actionName == pressAction() && !button()->keyHint().isEmpty())
        return { button()->keyHint() };
    return {};
}

QAccessibleInterface* VelmoButtonAccessible::factory(const QString&, QObject* object)
{
    if (auto* button = qobject_cast<VelmoButton*>(object))
        return new VelmoButtonAccessible(button);
    return nullptr;
}

} // namespace velmo
