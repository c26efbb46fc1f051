/*
 * Answers Qt's accessibility calls by passing them to the chip: factory() wraps a chip, text()
 * builds the button's name from its hex(), and doAction() turns the press action into the chip's
 * own press.
 */
#include "preview/ColorChipAccessible.h"

#include "preview/ColorChip.h"

namespace velmo {

ColorChipAccessible::ColorChipAccessible(ColorChip* chip)
    : QAccessibleWidget(chip, QAccessible::Button)
{
}

QString ColorChipAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return QStringLiteral("Copy colour ") + static_cast<ColorChip*>(widget())->hex();
    return QAccessibleWidget::text(t);
}

QStringList ColorChipAccessible::actionNames() const { return { pressAction() }; }

void ColorChipAccessible::doAction(const QString& actionName)
{
    if (actionName == pressAction())
        static_cast<ColorChip*>(widget())->accessibilityPerformPress();
}

QStringList ColorChipAccessible::keyBindingsForAction(const QString&) const { return {}; }

QAccessibleInterface* ColorChipAccessible::factory(const QString&, QObject* object)
{
    // For any other object the null result lets Qt go on to the next factory.
    if (auto* chip = qobject_cast<ColorChip*>(object))
        return new ColorChipAccessible(chip);
    return nullptr;
}

} // namespace velmo
