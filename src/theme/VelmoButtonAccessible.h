#pragma once

#include <QAccessibleWidget>

namespace velmo {

class VelmoButton;

// What assistive technology sees of a VelmoButton: a page tab (selected or not) for the tab style, a menu item
// for a popover menu's row (focused while it is the highlighted row, checked when it carries the check mark), a
// radio button (checked while chosen) for one of a choice group's buttons, a check box (checked or not) for a
// button that shows an on/off state, else a push button; its press clicks it. Made by the accessibility factory
// that VelmoButton installs. GUI thread.
class VelmoButtonAccessible final : public QAccessibleWidget {
public:
    explicit VelmoButtonAccessible(VelmoButton* button);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

    // The factory for QAccessible::installFactory: an interface for VelmoButtons, none for anything else.
    static QAccessibleInterface* factory(const QString& className, QObject* object);

private:
    VelmoButton* button() const;
};

} // namespace velmo
