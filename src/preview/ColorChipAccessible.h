#pragma once

#include <QAccessibleWidget>

namespace velmo {

class ColorChip;

// What assistive technology sees of a colour chip: a button named after its colour ("Copy colour #RRGGBB"),
// whose press does what a click on the chip does. Made by the accessibility factory that ColorChip installs.
// GUI thread.
class ColorChipAccessible final : public QAccessibleWidget {
public:
    explicit ColorChipAccessible(ColorChip* chip);

    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

    // The factory for QAccessible::installFactory: an interface for chips, none for anything else.
    static QAccessibleInterface* factory(const QString& className, QObject* object);
};

} // namespace velmo
