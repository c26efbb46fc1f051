// What assistive technology reads of a group of choices, whatever buttons it is made of and whichever kind of
// button was made first in the process.
#include "support/ThemeFixture.h"

#include "theme/ChoiceAccessible.h"
#include "theme/ChoiceGroup.h"
#include "theme/SoftButton.h"
#include "theme/VelmoButton.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <memory>

using namespace velmo;
using namespace velmo::test;

namespace {

class ChoiceGroupTest : public ThemeFixture {
protected:
    struct Read {
        QAccessible::Role role;
        bool checked;
        QString name;
    };
    static Read read(QAbstractButton* button)
    {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        EXPECT_TRUE(face);
        if (!face)
            return { QAccessible::NoRole, false, {} };
        return { face->role(), bool(face->state().checked), face->text(QAccessible::Name) };
    }
    // Three buttons of a group, the second chosen until `chosen` says otherwise.
    template <class Button> void checkGroup(const std::function<Button*(const QString&)>& make)
    {
        QWidget host;
        QList<QAbstractButton*> buttons;
        for (const char* title : { "Light", "Dark", "Night" })
            buttons.append(make(QString::fromLatin1(title)));
        for (QAbstractButton* button : buttons)
            button->setParent(&host);
        int chosen = 1;
        ChoiceGroup group(
            buttons, [&](const QAbstractButton* b) { return buttons.indexOf(b) == chosen; }, &host);
        for (int i = 0; i < 3; ++i) {
            const Read r = read(buttons.at(i));
            EXPECT_EQ(r.role, QAccessible::RadioButton) << i;
            EXPECT_EQ(r.checked, i == 1) << i;
        }
        chosen = 2;
        group.update();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(read(buttons.at(i)).checked, i == 2) << i;
    }
};

} // namespace

// Buttons without an interface of their own (the settings' segments and appearance tiles) read as radio buttons
// from the group alone, in a process where nothing else has marked a choice yet.
TEST_F(ChoiceGroupTest, PlainButtonsReadAsRadioButtonsCheckedWhileChosen)
{
    checkGroup<SoftButton>([](const QString&) { return new SoftButton; });
}

// A VelmoButton keeps its own interface, which reads the group's marks: its name stays its title, even where
// the choices' factory was installed after the buttons'.
TEST_F(ChoiceGroupTest, VelmoButtonsKeepTheirNamesAndReadTheGroupsMarks)
{
    VelmoButton first(QStringLiteral("First"), std::nullopt, VelmoButton::Style::Pill);
    SoftButton other;
    ChoiceAccessible::markAsChoice(&other);
    checkGroup<VelmoButton>(
        [](const QString& title) { return new VelmoButton(title, std::nullopt, VelmoButton::Style::Pill); });
    QWidget host;
    auto* button = new VelmoButton(QStringLiteral("Night"), std::nullopt, VelmoButton::Style::Pill, &host);
    ChoiceGroup group(
        { button }, [](const QAbstractButton*) { return true; }, &host);
    const Read r = read(button);
    EXPECT_EQ(r.name, QStringLiteral("Night"));
    EXPECT_EQ(r.role, QAccessible::RadioButton);
    EXPECT_TRUE(r.checked);
}
