/*
 * Drives the menus of the shelf's tabs, their confirmation cards and the pinboard editor on a real
 * model, and checks both the wording and what choosing a row changes. Menu groups and cards are
 * built as plain descriptions first, so wording can be read without opening anything; other tests
 * open the panels and click. confirm() only places an anchor, and the card opens when the
 * scheduler next advances, which is why even an advance of 0 ms matters before looking at it.
 * Descriptions are snapshots: after the model changes and settle() has run, they are built again.
 */
#include "MenusFixture.h"

#include "shelf/header/BoardEditor.h"
#include "shelf/header/BoardSwatch.h"
#include "theme/AnchoredPanel.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"

#include <QLabel>
#include <QLineEdit>

namespace velmo {
namespace {

    using test::MenusFixture;
    using Confirmation = ShelfMenus::Confirmation;
    // The single ellipsis character, not three full stops. The menu rows checked here end in it,
    // while the rows of a card, such as "Delete 2 Items", do not.
    const QString kEllipsis = QStringLiteral("\u2026");

    // Reads the rows from a card's description, so the card need not be open; shownRows() serves
    // for one on the screen.
    QStringList rowTitles(const Confirmation& card)
    {
        QStringList list;
        for (const MenuEntry& e : card.actions)
            list.append(e.title);
        return list;
    }

    class TabMenusTest : public MenusFixture { };

    // Feeds hand-made counts to the card builder, so no history is needed. Something deletable
    // gives a question with the count, nothing deletable but something kept gives the "protected"
    // wording, and nothing at all leaves a lone OK.
    TEST_F(TabMenusTest, ClearingCardsForWhatTheClearWouldDeleteAndKeep)
    {
        // A null detail means that the text is not compared for that case.
        struct Case {
            const char* tab;
            int deletable;
            KeptItems kept;
            const char* title;
            const char* detail;
            QStringList rows;
            int width;
        };
        // The first number is how many items are kept and the later ones count them by reason: {
        // 2, 2, 0, 0, 0 } reads "2 saved" and { 1, 0, 1, 0, 0 } reads "1 pinned". The first also
        // picks the grammar, "This file is" for 1 and "These text items are" for 4.
        const QString keptText = ItemEdits::keptDescription(KeptItems { 2, 2, 0, 0, 0 });
        // The card is 280 wide when there is something to delete and 260 when there is not.
        const Case cases[] = {
            { "Code", 3, { 2, 2, 0, 0, 0 }, "Delete 3 code snippets?",
                "This can\u2019t be undone. Keeping 2 saved: those are protected.",
                { "Delete 3 Code Snippets", "Delete Kept Items Too", "Cancel" }, 280 },
            { "Images", 1, {}, "Delete 1 image?", "This can\u2019t be undone.", { "Delete 1 Image", "Cancel" }, 280 },
            { "All", 0, {}, "Nothing to delete", "There are no items in your history.", { "OK" }, 260 },
            { "Files", 0, { 1, 0, 1, 0, 0 }, "This file is protected",
                "Kept: 1 pinned. Their pins, reminders and text shortcuts go too. This can\u2019t be undone.",
                { "Delete Anyway", "Cancel" }, 260 },
            { "Text", 0, { 4, 1, 1, 1, 1 }, "These text items are protected", nullptr, { "Delete Anyway", "Cancel" },
                260 },
        };
        // The detail of the Code case spells these words out, so a change in the description of
        // kept items stops the test here, before the less obvious mismatch in the loop.
        ASSERT_EQ(keptText, QStringLiteral("2 saved"));
        for (const Case& c : cases) {
            // The kind and the code flag passed below are the same for every tab, even Code, so
            // the differences in wording can come only from the nouns and the counts.
            const auto noun = ShelfMenus::nouns(QString::fromLatin1(c.tab));
            const Confirmation card = menus->clearConfirmation(
                std::nullopt, false, noun, ItemEdits::ClearableCount { c.deletable, c.kept });
            EXPECT_EQ(card.title, QString::fromUtf8(c.title)) << c.tab;
            if (c.detail) {
                EXPECT_EQ(card.detail, QString::fromUtf8(c.detail)) << c.tab;
            }
            EXPECT_EQ(rowTitles(card), c.rows) << c.tab;
            EXPECT_EQ(card.width, c.width) << c.tab;
            // Clearing concerns a whole tab, so the confirmation names no single item's card to
            // hang from.
            EXPECT_FALSE(card.card) << c.tab;
            EXPECT_EQ(card.actions.first().shortcut, QStringLiteral("\u21B5")) << c.tab;
            // Every first row deletes something except the lone OK, which must not be marked as
            // destructive.
            EXPECT_EQ(card.actions.first().destructive, c.rows.first() != "OK") << c.tab;
            // With a single row the first and the last are the same, so OK carries the Return sign
            // and no row shows esc.
            EXPECT_EQ(
                card.actions.last().shortcut, c.rows.size() > 1 ? QStringLiteral("esc") : QStringLiteral("\u21B5"));
        }
    }

    TEST_F(TabMenusTest, ClearingTheHistoryThroughTheMenuAndItsCard)
    {
        for (const char* text : { "one", "two", "three" })
            copy(QString::fromLatin1(text));
        // One of three items is saved, which leaves two to delete and one to keep: the card must
        // say "Delete 2 Items" and "Keeping 1 saved".
        model->edits().setSaved({ clip("two") }, true);
        settle();

        auto groups = menus->clearMenuGroups(std::nullopt, false, QStringLiteral("All"));
        EXPECT_EQ(titles(groups), QList<QStringList> { { "Delete All Items" + kEllipsis } });
        EXPECT_EQ(titles(menus->clearMenuGroups(ClipKind::text, true, QStringLiteral("Code"))),
            QList<QStringList> { { "Delete All Code Snippets" + kEllipsis } });
        EXPECT_TRUE(groups[0][0].destructive);

        // The card comes once the model has counted, with the first row preselected.
        choose(groups, "Delete All Items" + kEllipsis);
        scheduler.advance(std::chrono::milliseconds(0));
        ASSERT_TRUE(isOpen(menus->deleteConfirmation()));
        EXPECT_EQ(shownRows(menus->deleteConfirmation()),
            QStringList({ "Delete 2 Items", "Delete Kept Items Too", "Cancel" }));
        EXPECT_EQ(menus->deleteConfirmation().content()->selectedIndex(), 0);
        EXPECT_EQ(menus->deleteConfirmation().content()->titleLabel()->text(), QStringLiteral("Delete 2 items?"));
        EXPECT_TRUE(menus->deleteConfirmation().content()->detailLabel()->text().contains(" Keeping 1 saved"));

        // Return chooses the preselected row: the saved item stays.
        menus->deleteConfirmation().content()->rows().first()->click();
        // The click only sets the deletion going; the list is compared after the model has caught
        // up.
        settle();
        EXPECT_FALSE(menus->deleteConfirmation().panel().isOpen());
        ASSERT_EQ(model->history().clips().size(), 1);
        EXPECT_EQ(model->history().clips().first().preview, QStringLiteral("two"));

        // In the demo build the row shows but cannot be chosen.
        make(true);
        remake();
        EXPECT_FALSE(menus->clearMenuGroups(std::nullopt, false, QStringLiteral("All"))[0][0].enabled);
        EXPECT_FALSE(menus->snippetsMenuGroups()[0][0].enabled);
    }

    TEST_F(TabMenusTest, TextShortcutRemovalCountsItemsNotAbbreviations)
    {
        const auto snippet = [](const char* abbreviation, const char* clipID) {
            return Snippet { QString::fromLatin1(abbreviation), QString::fromLatin1(clipID), {}, {} };
        };
        EXPECT_EQ(ShelfMenus::shortcutItemCount({}), 0);
        // Three entries but two items: X has both ;a and ;b and counts once, and Y shares ;a but
        // counts on its own.
        EXPECT_EQ(ShelfMenus::shortcutItemCount({ snippet(";a", "X"), snippet(";b", "X"), snippet(";a", "Y") }), 2);

        EXPECT_FALSE(menus->snippetsMenuGroups()[0][0].enabled); // nothing to remove
        for (const char* text : { "one", "two", "three" })
            copy(QString::fromLatin1(text));
        model->shortcuts().setShortcut(QStringLiteral(";x"), { clip("one") });
        settle();
        EXPECT_EQ(menus->snippetsConfirmation().title, QStringLiteral("Remove 1 text shortcut?"));
        // One abbreviation on two items adds two, so together with the item under ;x the card
        // counts 3 although there are just two abbreviations.
        model->shortcuts().setShortcut(QStringLiteral(";y"), { clip("two"), clip("three") });
        settle();
        // Whether a row is enabled is settled when the groups are built, so the disabled row read
        // at the start says nothing about the state now.
        const auto groups = menus->snippetsMenuGroups();
        EXPECT_EQ(titles(groups), QList<QStringList> { { "Remove All Text Shortcuts" + kEllipsis } });
        ASSERT_TRUE(groups[0][0].enabled);
        const Confirmation card = menus->snippetsConfirmation();
        EXPECT_EQ(card.title, QStringLiteral("Remove all 3 text shortcuts?"));
        EXPECT_EQ(
            card.detail, QStringLiteral("The items stay in your history and follow your normal retention again."));
        EXPECT_EQ(rowTitles(card), QStringList({ "Remove All", "Cancel" }));
        // Removing text shortcuts deletes no items, so the row is not destructive; all three items
        // are still there at the end.
        EXPECT_FALSE(card.actions.first().destructive);
        choose(card.actions, QStringLiteral("Remove All"));
        EXPECT_TRUE(model->shortcuts().snippets().isEmpty());
        EXPECT_EQ(model->history().clips().size(), 3);
    }

    TEST_F(TabMenusTest, PinboardMenuAndItsCardsNameTheBoardInCurlyQuotes)
    {
        copy(QStringLiteral("one"));
        Board work = makeBoard(QStringLiteral("Work"));
        auto groups = menus->boardMenuGroups(work, &host.content);
        // The two rows that take something away share the last group, apart from editing and
        // pasting.
        EXPECT_EQ(titles(groups),
            QList<QStringList>({ { "Edit Pinboard" + kEllipsis }, { "Paste Board as Moodboard" + kEllipsis },
                { "Remove All Items" + kEllipsis, "Delete Pinboard" + kEllipsis } }));
        EXPECT_FALSE(entry(groups, "Paste Board as Moodboard" + kEllipsis)->enabled); // an empty pinboard
        EXPECT_TRUE(entry(groups, "Delete Pinboard" + kEllipsis)->destructive);
        // Zero takes the plural wording with "all"; the same card reads "Remove 1 item" once one
        // item is pinned, because the count is taken when the card is built.
        EXPECT_EQ(
            menus->emptyBoardConfirmation(work).title, QStringLiteral("Remove all 0 items from \u201CWork\u201D?"));

        model->edits().pin({ clip("one").id }, work);
        settle();
        // Built again because the moodboard row of the earlier groups was disabled while the
        // pinboard was empty.
        groups = menus->boardMenuGroups(work, &host.content);
        EXPECT_TRUE(entry(groups, "Paste Board as Moodboard" + kEllipsis)->enabled);
        choose(groups, "Paste Board as Moodboard" + kEllipsis);
        // The menu leaves the moodboard to the host, which records the call with the pinboard's
        // name.
        EXPECT_EQ(host.calls.last(), QStringLiteral("board moodboard Work"));

        Confirmation card = menus->emptyBoardConfirmation(work);
        EXPECT_EQ(card.title, QStringLiteral("Remove 1 item from \u201CWork\u201D?"));
        EXPECT_EQ(card.detail, QStringLiteral("The items stay in your history; only the pinboard is emptied."));
        EXPECT_EQ(rowTitles(card), QStringList({ "Remove All", "Cancel" }));
        choose(card.actions, QStringLiteral("Remove All"));
        EXPECT_TRUE(clip("one").boardIDs.isEmpty());

        // Deleting the pinboard whose tab shows first stops filtering by it.
        {
            // Changes a copy of the current query and sets it back whole, so the other filters
            // stay as they are.
            ClipQuery edited = model->history().query();
            edited.boardID = work.id;
            model->history().setQuery(edited);
        }
        card = menus->deleteBoardConfirmation(work);
        EXPECT_EQ(card.title, QStringLiteral("Delete \u201CWork\u201D?"));
        EXPECT_EQ(rowTitles(card), QStringList({ "Delete Pinboard", "Cancel" }));
        choose(card.actions, QStringLiteral("Delete Pinboard"));
        EXPECT_FALSE(model->history().query().boardID);
        EXPECT_TRUE(model->history().boards().isEmpty());
        // The item was taken off the pinboard above, so a filter still set to that pinboard would
        // hide it.
        EXPECT_EQ(model->history().clips().size(), 1);
    }

    TEST_F(TabMenusTest, ALongPinboardNameWrapsTheCardsTitleAndIsShownWhole)
    {
        const Board board = makeBoard(QStringLiteral("Ideas for the spring launch campaign"));
        menus->confirm(menus->deleteBoardConfirmation(board));
        scheduler.advance(std::chrono::milliseconds(0));
        ASSERT_TRUE(isOpen(menus->deleteConfirmation()));
        const MenuContent* content = menus->deleteConfirmation().content();
        const QString title = QStringLiteral("Delete \u201CIdeas for the spring launch campaign\u201D?");
        EXPECT_EQ(content->titleLabel()->text(), title) << "not cut";
        // Wraps the title again with the label's own font and width, so the expected number of
        // lines follows the fonts of the machine instead of being fixed.
        const QStringList lines
            = MenuContent::wrappedLines(title, content->titleLabel()->font(), content->titleLabel()->width());
        // With a single line the height check below would pass without any wrapping, so the name
        // must be long enough to need two.
        ASSERT_GE(lines.size(), 2);
        // The label is exactly as high as its lines: two lines with a spacing of 17 pixels make
        // 34.
        EXPECT_EQ(
            content->titleLabel()->height(), int(lines.size()) * content->titleLabel()->fontMetrics().lineSpacing());
        // The card's nominal width of 260 grows with the font scale: at 1.25 it would be 325. A
        // long title adds height, not width.
        EXPECT_EQ(content->width(), qRound(260 * ThemeFonts::pointScale())) << "the width of the card";
        EXPECT_GE(content->detailLabel()->y(), content->titleLabel()->geometry().bottom()) << "the detail below it";
        EXPECT_EQ(shownRows(menus->deleteConfirmation()), QStringList({ "Delete Pinboard", "Cancel" }));
        menus->deleteConfirmation().close();

        // The pinboard menu on the same tab keeps its one-line rows.
        menus->showBoardMenu(board, &host.content);
        ASSERT_TRUE(isOpen(menus->boardMenu()));
        for (const VelmoButton* row : menus->boardMenu().content()->rows())
            EXPECT_EQ(row->height(), 30);
    }

    TEST_F(TabMenusTest, PinboardEditorFromTheMenuAndForNewBoards)
    {
        copy(QStringLiteral("one"));
        copy(QStringLiteral("two"));
        Board work = makeBoard(QStringLiteral("Work"));
        auto groups = menus->boardMenuGroups(work, &host.content);
        choose(groups, "Edit Pinboard" + kEllipsis);
        ASSERT_TRUE(menus->boardEditor().isOpen());
        EXPECT_EQ(menus->boardEditor().title()->text(), QStringLiteral("Edit Pinboard"));
        // The blanks around the name must be dropped, since the pinboard is looked up as "Office"
        // below.
        menus->boardEditor().field()->setText(QStringLiteral("  Office  "));
        // The position of the swatch is the colour number stored with the pinboard.
        menus->boardEditor().swatches()[5]->click();
        menus->boardEditor().commitButton()->click();
        settle();
        EXPECT_EQ(board("Office").color, 5);

        // The first colour offered to a new pinboard follows the number of pinboards.
        menus->createBoard({}, nullptr);
        ASSERT_TRUE(menus->boardEditor().isOpen());
        EXPECT_EQ(menus->boardEditor().color(), 2);
        // No anchor widget was given, and the editor must still come up in a visible window.
        EXPECT_EQ(menus->boardEditor().popover()->window()->isVisible(), true);
        menus->boardEditor().field()->setText(QStringLiteral("Ideas"));
        menus->boardEditor().commitButton()->click();
        settle();
        EXPECT_EQ(host.calls.last(), QStringLiteral("choose Ideas")); // no items: its tab is chosen

        // With items given, the new pinboard receives them and the message line says so; the host
        // is last asked to reload, not to choose the new tab as it was for the empty pinboard.
        menus->createBoard({ clip("one"), clip("two") }, &host.content);
        menus->boardEditor().field()->setText(QStringLiteral("Both"));
        menus->boardEditor().commitButton()->click();
        settle();
        EXPECT_EQ(model->line().message(), QStringLiteral("Pinned 2 items to Both"));
        EXPECT_EQ(host.calls.last(), QStringLiteral("reload"));
    }

    // Pinboard, clearing and text shortcut menus all open in boardMenu(). A request made while any
    // of them is open closes it, even when it asks for a different menu, so the second request is
    // the one that opens.
    TEST_F(TabMenusTest, TabMenusShareOnePopoverAndEachRequestTogglesIt)
    {
        Board work = makeBoard(QStringLiteral("Work"));
        menus->showBoardMenu(work, &host.content);
        ASSERT_TRUE(isOpen(menus->boardMenu()));
        // The Images tab's clearing menu while the pinboard menu is open only closes it.
        menus->showClearMenu(ClipKind::image, false, QStringLiteral("Images"), &host.content);
        EXPECT_FALSE(menus->boardMenu().panel().isOpen());
        menus->showClearMenu(ClipKind::image, false, QStringLiteral("Images"), &host.content);
        ASSERT_TRUE(isOpen(menus->boardMenu()));
        EXPECT_EQ(shownRows(menus->boardMenu()), QStringList { "Delete All Images" + kEllipsis });
    }

    TEST_F(TabMenusTest, AMenuAskedForWhileAnotherIsClosingOpensAndStaysOpen)
    {
        desktop.setReduceMotion(false); // closing now fades over 0.1 s
        Board work = makeBoard(QStringLiteral("Work"));
        menus->showSnippetsMenu(&host.content);
        ASSERT_TRUE(isOpen(menus->boardMenu()));
        menus->boardMenu().close();
        // The fade must still be running here, or the rest would only show that a closed menu can
        // be opened.
        ASSERT_TRUE(menus->boardMenu().panel().isClosing());
        // A menu that is fading out does not count as open, so this request opens the new one
        // instead of toggling it shut.
        menus->showBoardMenu(work, &host.content);
        EXPECT_TRUE(isOpen(menus->boardMenu()));
        scheduler.advance(std::chrono::milliseconds(500)); // the old fade's end must not close the new menu
        EXPECT_TRUE(isOpen(menus->boardMenu()));
        EXPECT_EQ(shownRows(menus->boardMenu()).first(), "Edit Pinboard" + kEllipsis);

        // The same for a confirmation card asked for while the last one fades out.
        menus->confirm(menus->deleteBoardConfirmation(work));
        scheduler.advance(std::chrono::milliseconds(0));
        ASSERT_TRUE(isOpen(menus->deleteConfirmation()));
        menus->deleteConfirmation().close();
        menus->confirm(menus->emptyBoardConfirmation(work));
        // One advance covers both events: the new card opens on the next turn, and the old card's
        // 0.1 s fade passes its end.
        scheduler.advance(std::chrono::milliseconds(500));
        EXPECT_TRUE(isOpen(menus->deleteConfirmation()));
        EXPECT_EQ(shownRows(menus->deleteConfirmation()).first(), QStringLiteral("Remove All"));
    }

    // A pointer inside the content wins, then the item's card, then the middle of the content at
    // its top edge for a bottom shelf or its bottom edge for a top shelf. The result is kept
    // inside the content.
    TEST_F(TabMenusTest, ConfirmationAnchorPoint)
    {
        const QSize content(1000, 300);
        const QRect card(200, 60, 180, 200); // x 200..379, y 60..259
        struct Case {
            const char* name;
            std::optional<QPoint> pointer;
            std::optional<QRect> card;
            bool top;
            QPoint expected;
        };
        // From the card the point is halfway across and 40 in from its top, or from its bottom for
        // a top shelf: 200 + 180 / 2 = 290, with 60 + 40 = 100 or 60 + 200 - 40 = 220. The
        // content's last pixel is (999, 299), so a pointer at y 300 is already outside. A card at
        // x 980 and y -100 gives (1070, -60), which is pulled back to (999, 0).
        const Case cases[] = {
            { "pointer inside", QPoint(500, 120), card, false, { 500, 120 } },
            { "pointer on the first pixel", QPoint(0, 0), std::nullopt, false, { 0, 0 } },
            { "pointer outside, card, bottom shelf", QPoint(-5, 120), card, false, { 290, 100 } },
            { "pointer outside, card, top shelf", QPoint(500, 300), card, true, { 290, 220 } },
            { "no pointer, no card, bottom shelf", std::nullopt, std::nullopt, false, { 500, 0 } },
            { "no pointer, no card, top shelf", std::nullopt, std::nullopt, true, { 500, 299 } },
            { "card beyond the right edge", QPoint(2000, 2000), QRect(980, -100, 180, 120), false, { 999, 0 } },
            { "card above the view, top shelf", std::nullopt, QRect(10, -200, 100, 100), true, { 60, 0 } },
        };
        for (const Case& c : cases)
            EXPECT_EQ(ShelfMenus::confirmationPoint(c.pointer, c.card, content, c.top), c.expected) << c.name;
        // Content without any size has no last pixel, and the point must be (0, 0) rather than go
        // negative.
        EXPECT_EQ(ShelfMenus::confirmationPoint(std::nullopt, std::nullopt, QSize(0, 0), false), QPoint(0, 0));
    }

    TEST_F(TabMenusTest, ConfirmationHangsFromTheAnchorAndTogglesOnTheNextTurn)
    {
        copy(QStringLiteral("one"));
        const Clip one = clip("one");
        // Tells the host where the item's card lies; the confirmation finds this rectangle through
        // the item's id.
        host.cards.insert(one.id, QRect(200, 60, 180, 200));
        ShelfMenus::Confirmation card { QStringLiteral("Delete 1 item?"), QStringLiteral("This can\u2019t be undone."),
            { ShelfMenus::cancelRow() }, one.id, 260 };

        menus->confirm(card); // a keyboard delete: the pointer is outside the shelf
        ASSERT_TRUE(menus->confirmationAnchor());
        EXPECT_EQ(menus->confirmationAnchor()->parentWidget(), &host.content);
        // The anchor is one pixel at the point worked out from the card: 200 + 180 / 2 across and
        // 60 + 40 down, in the coordinates of the content, its parent.
        EXPECT_EQ(menus->confirmationAnchor()->geometry(), QRect(290, 100, 1, 1));
        EXPECT_FALSE(menus->deleteConfirmation().panel().isOpen());
        scheduler.advance(std::chrono::milliseconds(0));
        ASSERT_TRUE(isOpen(menus->deleteConfirmation()));

        // A second request closes the open card instead of opening another.
        pointerInContent = QPoint(600, 150);
        menus->confirm(card);
        // The anchor moves to the pointer at once, although this request ends in closing the card.
        EXPECT_EQ(menus->confirmationAnchor()->geometry(), QRect(600, 150, 1, 1));
        scheduler.advance(std::chrono::milliseconds(0));
        EXPECT_FALSE(menus->deleteConfirmation().panel().isOpen());

        // Without a window nothing happens.
        host.hasWindow = false;
        // The card is closed by now, so with a window this request would open it; staying closed
        // shows that the missing window stops it.
        menus->confirm(card);
        scheduler.advance(std::chrono::milliseconds(0));
        EXPECT_FALSE(menus->deleteConfirmation().panel().isOpen());
    }

} // namespace
} // namespace velmo
