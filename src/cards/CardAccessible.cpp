/*
 * Reads state from the card at each query and forwards a press to it; the casts of widget() hold
 * because the constructor accepts only a CardView.
 */
#include "cards/CardAccessible.h"

#include "cards/CardView.h"

namespace velmo {

CardAccessible::CardAccessible(CardView* card)
    : QAccessibleWidget(card, QAccessible::Button)
{
}

QAccessible::State CardAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    const auto* card = static_cast<const CardView*>(widget());
    s.focusable = true;
    // Replaces the base answer, which follows Qt's keyboard focus, with the shelf's own.
    s.focused = card->isFocusedCard();
    s.selectable = true;
    s.selected = card->isSelected();
    return s;
}

QStringList CardAccessible::actionNames() const { return { pressAction() }; }

void CardAccessible::doAction(const QString& actionName)
{
    if (actionName == pressAction())
        static_cast<CardView*>(widget())->accessibilityPerformPress();
}

QStringList CardAccessible::keyBindingsForAction(const QString&) const { return {}; }

QAccessibleInterface* CardAccessible::factory(const QString&, QObject* object)
{
    if (auto* card = qobject_cast<CardView*>(object))
        return new CardAccessible(card);
    // Null lets Qt go on to its other factories.
    return nullptr;
}

} // namespace velmo
