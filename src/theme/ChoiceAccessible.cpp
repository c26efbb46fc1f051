/*
 * Presents marked buttons to assistive technology as radio buttons. The marks are dynamic
 * properties on the button: markAsChoice() sets one and installs the factory once, the factory
 * answers for buttons that carry it, and state() reads the chosen mark afresh on each request. Qt
 * caches an object's interface, so marking comes before the first request.
 */
#include "theme/ChoiceAccessible.h"

#include "theme/VelmoButton.h"

#include <QAbstractButton>

namespace velmo {

namespace {
    constexpr char kChoice[] = "velmoChoice";
    constexpr char kChosen[] = "velmoChosen";
} // namespace

ChoiceAccessible::ChoiceAccessible(QAbstractButton* button)
    : QAccessibleWidget(button, QAccessible::RadioButton)
{
}

QAbstractButton* ChoiceAccessible::button() const { return static_cast<QAbstractButton*>(widget()); }

QAccessible::State ChoiceAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = isChosen(button());
    return s;
}

QStringList ChoiceAccessible::actionNames() const { return { pressAction() }; }

void ChoiceAccessible::doAction(const QString& actionName)
{
    // The click runs the button's own handlers; the checked state follows when setChosen() is
    // called.
    if (actionName == pressAction() && button()->isEnabled())
        button()->click();
}

QAccessibleInterface* ChoiceAccessible::factory(const QString&, QObject* object)
{
    // A VelmoButton keeps its own interface (its name, its tab and menu roles), which reads the same marks; the
    // factories are asked latest first, so this one must decline it whichever was installed first.
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (button && isChoice(button) && !qobject_cast<VelmoButton*>(button))
        return new ChoiceAccessible(button);
    return nullptr;
}

void ChoiceAccessible::markAsChoice(QAbstractButton* button)
{
    static const bool installed = [] {
        QAccessible::installFactory(&ChoiceAccessible::factory);
        return true;
    }();
    Q_UNUSED(installed)
    button->setProperty(kChoice, true);
}

void ChoiceAccessible::setChosen(QAbstractButton* button, bool chosen)
{
    // An unset mark reads as false, so clearing a fresh button sends no event.
    if (isChosen(button) == chosen)
        return;
    // Written before the event, so a client that asks for the state in response reads the new
    // value.
    button->setProperty(kChosen, chosen);
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    // Names the flag that changed, not its new value, so it is true for clearing too.
    changed.checked = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
}

bool ChoiceAccessible::isChoice(const QObject* button) { return button && button->property(kChoice).toBool(); }

bool ChoiceAccessible::isChosen(const QObject* button) { return button && button->property(kChosen).toBool(); }

} // namespace velmo
