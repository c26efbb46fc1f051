#pragma once

#include <QAccessibleWidget>

class QAbstractButton;

namespace velmo {

// What assistive technology sees of a button that is one option of a choice drawn by its owner (the guide's
// edge tiles, the rows of "Opens to", a ChoiceGroup's buttons): a radio button, checked while it is the chosen
// option, whose press chooses it. The buttons keep their own keys and Tab stops. Made by the factory
// `markAsChoice` installs; the marks are the only record of a choice, and a button with an interface of its own
// (VelmoButton) reads them through isChoice() and isChosen(). GUI thread.
class ChoiceAccessible final : public QAccessibleWidget {
public:
    explicit ChoiceAccessible(QAbstractButton* button);

    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    // Makes `button` an option of a choice for assistive technology: before anything asks for its interface
    // (setting its accessible name does).
    static void markAsChoice(QAbstractButton* button);
    // Says whether the option is the chosen one, and tells assistive technology when that changes.
    static void setChosen(QAbstractButton* button, bool chosen);
    static bool isChoice(const QObject* button);
    static bool isChosen(const QObject* button);

private:
    static QAccessibleInterface* factory(const QString& className, QObject* object);
    QAbstractButton* button() const;
};

} // namespace velmo
