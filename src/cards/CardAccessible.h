#pragma once

#include <QAccessibleWidget>

namespace velmo {

class CardView;

// What assistive technology sees of a history card: a button named by the card's kind, source and title, focused
// and selected as the shelf shows it, whose press does what a click on the card does. Made by the accessibility factory
// that CardView installs. GUI thread.
class CardAccessible final : public QAccessibleWidget {
public:
    explicit CardAccessible(CardView* card);

    // Focused while it is the shelf's focused card, selected while it is selected.
    QAccessible::State state() const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

    // The factory for QAccessible::installFactory: an interface for cards, none for anything else.
    static QAccessibleInterface* factory(const QString& className, QObject* object);
};

} // namespace velmo
