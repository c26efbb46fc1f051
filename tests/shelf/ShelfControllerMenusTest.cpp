/*
 * Opens the menus and confirmations of the shelf by emitting a card's signals and calling its
 * menus directly, then checks which popovers are open and what they say. shown() fills a shelf
 * with three items, and cell() finds a card by the id of its item. A deletion chosen in the card's
 * menu is confirmed by a popover under panel.selection(), while confirm() on the menus opens their
 * own one. Openings are queued, so run(0) comes before such a check. Reduced motion spares the
 * tests a wait for closing fades.
 */
#include "ShelfFixture.h"

#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "shelf/header/BoardEditor.h"
#include "shelf/menus/ShelfMenus.h"
#include "support/FakeDesktopAppearance.h"
#include "theme/AnchoredPanel.h"
#include "theme/MenuContent.h"
#include "theme/MenuPopover.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoTheme.h"

#include <QLabel>

namespace velmo::test {
namespace {

    class ShelfControllerMenusTest : public ShelfFixture {
    protected:
        ShelfControllerMenusTest()
        {
            desktop.setReduceMotion(true); // popovers close at once
            VelmoTheme::setDesktop(&desktop);
        }
        // The theme holds a pointer to the `desktop` member. This destructor body runs before the
        // members are destroyed, so the pointer is taken back while it is still valid.
        ~ShelfControllerMenusTest() override { VelmoTheme::setDesktop(nullptr); }

        ShelfController& shown()
        {
            ShelfController& panel = makeShelf();
            ids = add(3);
            refresh();
            panel.show(false);
            settle();
            run();
            return panel;
        }
        // Searches the cards in view only. Without a match it records a failure and returns null,
        // which the callers stop on with an assertion.
        ClipCell* cell(ShelfController& panel, const QString& id)
        {
            for (int index : panel.collection()->visibleIndexes())
                if (ClipCell* c = panel.collection()->cellForIndex(index); c && c->representedId() == id)
                    return c;
            ADD_FAILURE() << "no card for " << id.toStdString();
            return nullptr;
        }
        // Gives the texts of the rows in their order, or an empty list when the popover has no
        // content yet.
        static QStringList rows(MenuPopover& popover)
        {
            QStringList list;
            if (popover.content())
                for (VelmoButton* b : popover.content()->rows())
                    list.append(b->text());
            return list;
        }
        FakeDesktopAppearance desktop;
        QStringList ids;
    };

    TEST_F(ShelfControllerMenusTest, TheCardsMenuOpensTogglesAndClosesWithTheShelf)
    {
        ShelfController& panel = shown();
        ClipCell* card = cell(panel, ids.first());
        ASSERT_TRUE(card);
        Q_EMIT card->menuRequested(card->card());
        MenuPopover& menu = panel.commands().menus().itemMenu();
        ASSERT_TRUE(menu.panel().isOpen());
        EXPECT_EQ(rows(menu).first(), QStringLiteral("Copy"));
        EXPECT_EQ(rows(menu).last(), QStringLiteral("Delete\u2026"));

        // Delete goes to the area that asks before deleting: its confirmation names the one item.
        menu.content()->rows().last()->click();
        EXPECT_FALSE(menu.panel().isOpen());
        // The confirmation opens through the event queue after the menu has closed, so one turn of
        // it is needed before looking.
        run(0);
        const QList<MenuPopover*> asked = panel.selection().findChildren<MenuPopover*>();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked.first()->panel().isOpen());
        ASSERT_TRUE(asked.first()->content() && asked.first()->content()->titleLabel());
        EXPECT_EQ(asked.first()->content()->titleLabel()->text(), QStringLiteral("Delete this item?"));
        asked.first()->close();
        run();

        Q_EMIT card->menuRequested(card->card());
        ASSERT_TRUE(menu.panel().isOpen());
        Q_EMIT card->menuRequested(card->card()); // asking again closes it
        EXPECT_FALSE(menu.panel().isOpen());

        // Hiding the shelf closes its menus and editors.
        Q_EMIT card->menuRequested(card->card());
        panel.commands().menus().createBoard({}, card->card());
        ASSERT_TRUE(panel.commands().menus().boardEditor().isOpen());
        EXPECT_TRUE(panel.commands().menuEditorOpen());
        // The editor is still open here, so the hide has to close it along with the menu, and the
        // commands must then report no open editor.
        panel.hide(false);
        EXPECT_FALSE(menu.panel().isOpen());
        EXPECT_FALSE(panel.commands().menus().boardEditor().popover()->isOpen());
        EXPECT_FALSE(panel.commands().menuEditorOpen());
    }

    TEST_F(ShelfControllerMenusTest, AKeyboardConfirmationHangsFromTheItemsCard)
    {
        ShelfController& panel = shown();
        panel.commands().menus().pointer = [] { return QPoint(-10000, -10000); }; // the pointer is outside the shelf
        ClipCell* card = cell(panel, ids.last());
        ASSERT_TRUE(card);
        panel.commands().menus().confirm({ QStringLiteral("Delete 1 item?"),
            QStringLiteral("This can\u2019t be undone."), { ShelfMenus::cancelRow() }, ids.last(), 260 });
        QWidget* anchor = panel.commands().menus().confirmationAnchor();
        ASSERT_TRUE(anchor);
        CardView* view = card->card();
        const QPoint cardTopLeft = view->mapTo(anchor->parentWidget(), QPoint(0, 0));
        // The anchor is a single pixel at the middle of the card's width and 40 below its top. A
        // card at 100,20 that is 272 wide gives 236,60. The corner is mapped to the anchor's
        // parent because a geometry is relative to the parent.
        EXPECT_EQ(anchor->geometry(), QRect(cardTopLeft.x() + view->width() / 2, cardTopLeft.y() + 40, 1, 1));
        run(0);
        EXPECT_TRUE(panel.commands().menus().deleteConfirmation().panel().isOpen());
    }

} // namespace
} // namespace velmo::test
