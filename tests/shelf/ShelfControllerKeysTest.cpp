// The shelf driven by real key and mouse events on its window: keys move the focus, step through the tabs,
// copy and hide, clicks build a selection and the selection bar follows it.
#include "ShelfFixture.h"

#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "platform/FutureReply.h"
#include "shelf/header/KeyGuide.h"
#include "shelf/header/ShelfHeader.h"
#include "shelf/header/ShelfTabs.h"
#include "shelf/header/ShelfToolbar.h"
#include "shelf/selection/SelectionBar.h"
#include "shelf/strip/CardStrip.h"
#include "shelf/window/ShelfGeometry.h"
#include "theme/AnchoredPanel.h"
#include "theme/MenuContent.h"
#include "theme/MenuPopover.h"
#include "theme/Motion.h"
#include "theme/SearchBox.h"
#include "theme/TabStrip.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace velmo::test {
namespace {

    // Common steps for the tests below: open a shelf filled with items, send it keys, and read
    // back the clipboard or a card. The shelf, the model, the scheduler and the clipboard board
    // come from ShelfFixture, so a test must create the shelf before it uses key() or cardAt().
    class ShelfControllerKeysTest : public ShelfFixture {
    protected:
        // Stores the items and reloads the list before the window is shown, so the first key
        // already meets loaded cards. The expectation does not stop the test: the panel is
        // returned even when the window did not become active.
        ShelfController& openShelf(int items)
        {
            ShelfController& panel = makeShelf();
            ids = add(items);
            refresh();
            EXPECT_TRUE(showActive(panel));
            return panel;
        }
        // The key goes to the native window handle and not to a chosen widget, so Qt decides who
        // receives it, with shortcuts and keyboard focus as in real use. The handle exists once
        // the window has been created, so the shelf must have been shown before.
        void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
        {
            QTest::keyClick(shelf->window()->windowHandle(), k, mods);
            scheduler.advance(HistoryList::debounceDelay); // a search reloads the list after a pause
            // Settling comes after the clock has moved, so that a reload started by the debounce
            // is finished when the caller reads the list.
            settle();
        }
        // The text on the clipboard now.
        QString clipboardText()
        {
            // A clipboard without this text type reads as an empty string, so a comparison fails
            // plainly where an empty optional would have to be dereferenced.
            return QString::fromUtf8(
                board.readAs(0, QStringLiteral("public.utf8-plain-text"), 0).value_or(QByteArray()));
        }
        // The index must have a laid-out cell, because the cell is dereferenced at once. The click
        // test asserts this for its highest index, 2, before it calls here.
        QWidget* cardAt(int index) { return shelf->collection()->cellForIndex(index)->card(); }

        QStringList ids; // oldest first; the list shows the newest first
    };

    // Escape works in two stages: with several items selected it narrows the selection to the
    // focus, and with one item it hides the shelf. The test also covers the pause between the two
    // stages.
    TEST_F(ShelfControllerKeysTest, ArrowsSelectAllAndEscapeNarrowThenHide)
    {
        ShelfController& panel = openShelf(5);
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        // The shelf opens with the focus on index 0, so two steps to the right end on index 2. The
        // selection moves along with the focus and stays at one item.
        EXPECT_EQ(panel.state().focusID(), model->history().clips().at(2).id) << "the third card";
        EXPECT_EQ(panel.state().selectedIDs().size(), 1);

        // Selecting everything leaves the focus where it was, on index 2. The Escape below depends
        // on that, as it narrows the five items to the focused one.
        key(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(panel.state().selectedIDs().size(), 5);
        EXPECT_TRUE(panel.selection().bar()->shown());
        EXPECT_EQ(panel.selection().bar()->countLabel()->text(), "5 selected");

        key(Qt::Key_Escape);
        EXPECT_EQ(panel.state().selectedIDs(), QSet<QString> { model->history().clips().at(2).id })
            << "narrowed to the focus";
        EXPECT_FALSE(panel.selection().bar()->shown());
        // Since the narrowing, the scheduler has moved on by no more than key() moves it, so this
        // Escape must not hide the shelf yet. After another 1000 ms the same key does.
        key(Qt::Key_Escape);
        EXPECT_TRUE(panel.isVisible()) << "within a second of the narrowing";
        run(1000);
        key(Qt::Key_Escape);
        EXPECT_FALSE(panel.isVisible());
    }

    // The arrows walk the focus past the edge of the view on every edge and screen size: the card that scrolls
    // in wears the focus ring, and no other card does (cells just beyond the view's edge exist before they
    // scroll in, and must not keep what they showed when the focus moved).
    TEST_F(ShelfControllerKeysTest, TheFocusRingStaysOnTheFocusedCardAsItScrollsIntoView)
    {
        // Thirty items leave cards on both sides of the focus even at the twelfth step, so a ring
        // left behind on a neighbour would show up in either direction.
        ShelfController& panel = openShelf(30);
        struct Case {
            ShelfEdge edge;
            QSize screen;
        };
        const Case cases[] = { { ShelfEdge::bottom, { 1024, 768 } }, { ShelfEdge::bottom, { 1280, 720 } },
            { ShelfEdge::bottom, { 1366, 768 } }, { ShelfEdge::top, { 1280, 800 } }, { ShelfEdge::left, { 1024, 768 } },
            { ShelfEdge::left, { 1280, 720 } }, { ShelfEdge::right, { 1366, 768 } },
            { ShelfEdge::right, { 2560, 1440 } } };
        for (const Case& c : cases) {
            SCOPED_TRACE(ShelfEdges::rawValue(c.edge).toStdString() + " on " + std::to_string(c.screen.width()) + "x"
                + std::to_string(c.screen.height()));
            // A change of edge can start a slide of the window. The slide is awaited before the
            // test sets a geometry of its own, since a running animation would overwrite it.
            model->prefs().shelf().setShelfEdge(c.edge);
            panel.applyCardSize();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !Motion::isAnimating(panel.window(), "geometry"); }, 2000));
            // The frame is worked out for an imagined screen with its corner at 0,0, passed both
            // as the whole and as the available area. The size of the shelf therefore does not
            // depend on the display the test runs on.
            const QRect screen(QPoint(), c.screen);
            panel.window()->setGeometry(ShelfGeometry::frame(c.edge, screen, screen, 1.0));
            run();
            // The previous case ended with the focus on index 12, so the walk starts over from the
            // first card, and the strip gets time to scroll back before the first step.
            panel.selection().selectOnly(model->history().clips().first().id, true);
            run(600);
            // On the left and right edges the strip runs vertically, and there Down takes the step
            // that Right takes on the top and bottom edges.
            const Qt::Key next = ShelfEdges::isVertical(c.edge) ? Qt::Key_Down : Qt::Key_Right;
            CardStrip& strip = *panel.collection();
            for (int step = 1; step <= 12; ++step) {
                key(next);
                // The scroll towards the focused card has to end before the visible indexes are
                // read, otherwise the card could still be on its way in.
                run(600);
                const QString focus = panel.state().focusID();
                ASSERT_EQ(focus, model->history().clips().at(step).id);
                ASSERT_TRUE(strip.visibleIndexes().contains(step)) << "step " << step;
                // The loop runs over the laid-out cells and not just the visible ones, because a
                // cell waiting beyond the edge is where an old focus or selection could survive
                // unseen.
                for (int index : strip.laidOutIndexes()) {
                    ClipCell* cell = strip.cellForIndex(index);
                    ASSERT_NE(cell, nullptr);
                    // At step 3, for example, card 3 must wear the ring while cards 2 and 4 must
                    // not. One comparison checks both the presence and the absence.
                    EXPECT_EQ(cell->card()->isFocusedCard(), index == step)
                        << "step " << step << ": card " << index << " of " << strip.laidOutIndexes().size();
                    EXPECT_EQ(cell->card()->isSelected(), index == step) << "step " << step << ": card " << index;
                }
            }
            // A picture of the last step, to look at.
            const QString folder = QStringLiteral(VELMO_BINARY_DIR "/screenshots/shelf");
            // Saving a picture does not create its folder, so the path is made first. Edge, width
            // and height are part of the file name, which keeps the pictures of the eight cases
            // apart.
            QDir().mkpath(folder);
            EXPECT_TRUE(panel.window()->grab().save(QStringLiteral("%1/focus-after-scroll-%2-%3x%4.png")
                                                        .arg(folder, ShelfEdges::rawValue(c.edge))
                                                        .arg(c.screen.width())
                                                        .arg(c.screen.height())));
        }
    }

    TEST_F(ShelfControllerKeysTest, ReturnAndCtrlDigitsCopyTheRightItem)
    {
        ShelfController& panel = openShelf(4);
        // The spy is connected before the first key and counts over the whole test, so the second
        // copy is recognised by a count of 2.
        QSignalSpy copied(&model->paste(), &CopyPaste::copied);
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        key(Qt::Key_Return);
        waitUntil([&] { return copied.size() == 1; });
        // The items are item0 to item3 from oldest to newest, and the shelf shows them as item3,
        // item2, item1, item0. Index 2 is therefore item1.
        EXPECT_EQ(clipboardText(), "item1") << "the third card of four is the second oldest";
        EXPECT_FALSE(panel.isVisible());

        ASSERT_TRUE(showActive(panel));
        key(Qt::Key_5, Qt::ControlModifier);
        // Events are processed once more before the count is read, so that a copy made by mistake
        // would have had a chance to arrive.
        QCoreApplication::processEvents();
        EXPECT_EQ(copied.size(), 1) << "only four items";
        key(Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
        waitUntil([&] { return copied.size() == 2; });
        // The second card is item2 in the order item3, item2, item1, item0, which also shows that
        // copying item1 before did not move it to the front.
        EXPECT_EQ(clipboardText(), "item2");
    }

    // While the preview bubble is picking a colour, it takes Return, Enter, the arrows and Escape
    // away from the shelf. The fixture's bubble counts picks and records nudges, so the test can
    // see where a key went.
    TEST_F(ShelfControllerKeysTest, KeysGoToTheBubblesEyedropperWhileItPicks)
    {
        ShelfController& panel = openShelf(3);
        QSignalSpy copied(&model->paste(), &CopyPaste::copied);
        key(Qt::Key_Right);
        panel.preview().show(model->history().clips().at(0), std::nullopt);
        ASSERT_TRUE(bubble && bubble->visible);
        bubble->picking = true;
        key(Qt::Key_Return);
        // The Enter key of the number pad is a different key code and carries the keypad modifier,
        // so it is sent as well. With Return it makes two picks.
        key(Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(bubble->picks, 2);
        EXPECT_EQ(copied.size(), 0) << "Return picks a colour, it does not copy the item";
        key(Qt::Key_Left);
        key(Qt::Key_Right);
        key(Qt::Key_Up);
        key(Qt::Key_Down);
        // Nudges are in widget coordinates, where y grows downwards: Up is 0,-1 and Down is 0,1.
        // The order of the list is the order of the four keys.
        EXPECT_EQ(bubble->nudges, (QList<QPoint> { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } }));
        key(Qt::Key_Escape);
        EXPECT_FALSE(bubble->picking);
        EXPECT_TRUE(bubble->visible) << "Escape ends the pick, not the bubble";
        // With the pick over, Return no longer belongs to the eyedropper, so the count stays at 2
        // although the bubble is still visible.
        key(Qt::Key_Return);
        EXPECT_EQ(bubble->picks, 2);
    }

    TEST_F(ShelfControllerKeysTest, ALetterOpensTheSearchWithIt)
    {
        ShelfController& panel = openShelf(3);
        // A minus sign must not start a search. It is tried first, while the query is still empty,
        // so that any text in it could have come from this key alone.
        key(Qt::Key_Minus);
        EXPECT_TRUE(model->history().query().text.isEmpty());
        key(Qt::Key_X);
        QLineEdit* field = panel.window()->findChild<SearchBox*>()->field();
        EXPECT_EQ(field->text(), "x");
        EXPECT_TRUE(field->hasFocus());
        // The query takes the text over after the debounce, which key() has already let pass, so
        // field and query can be compared right away.
        EXPECT_EQ(model->history().query().text, "x");
        // Escape has to empty both the field and the query. If the query kept its text, the list
        // would stay filtered behind an empty field.
        key(Qt::Key_Escape);
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_TRUE(model->history().query().text.isEmpty());
    }

    // The default delete binding is the "delete" key, BackSpace here; most people press Delete, and both ask.
    TEST_F(ShelfControllerKeysTest, BackSpaceAndDeleteAskToDeleteTheFocusedItem)
    {
        ShelfController& panel = openShelf(4);
        // Collects the ids afresh at each call, so the same lambda gives the list before and after
        // a deletion.
        const auto listedIDs = [&] {
            QStringList list;
            for (const Clip& clip : model->history().clips())
                list.append(clip.id);
            return list;
        };
        key(Qt::Key_Right);
        for (const Qt::Key deleteKey : { Qt::Key_Backspace, Qt::Key_Delete }) {
            SCOPED_TRACE(deleteKey == Qt::Key_Delete ? "Delete" : "BackSpace");
            // The first deletion may leave no card focused. The delete key needs a focused item,
            // so one step to the right provides it.
            if (panel.state().focusID().isEmpty())
                key(Qt::Key_Right);
            const QString focused = panel.state().focusID();
            ASSERT_TRUE(listedIDs().contains(focused));
            const qsizetype before = listedIDs().size();
            key(deleteKey);
            // Several popovers can be children of the shelf, open or closed, so the one that asks
            // is found by being open and not by its place among them.
            MenuPopover* asking = nullptr;
            for (MenuPopover* popover : panel.findChildren<MenuPopover*>())
                if (popover->panel().isOpen())
                    asking = popover;
            ASSERT_TRUE(asking) << "the confirmation opens";
            ASSERT_TRUE(asking->content() && asking->content()->titleLabel());
            EXPECT_EQ(asking->content()->titleLabel()->text(), "Delete this item?");
            asking->content()->rows().first()->click(); // Delete, then Cancel;
            // Both conditions are awaited: the list is one shorter and no panel is open. Otherwise
            // the second round could find the popover of the first one still closing.
            waitUntil([&] { return listedIDs().size() == before - 1 && AnchoredPanel::openCount() == 0; });
            EXPECT_FALSE(listedIDs().contains(focused)) << "the focused item is gone";
        }
    }

    // What the mouse reaches in the header and on a card, the keys reach too: each key does what its button
    // does, and a popover it opens closes with Escape.
    TEST_F(ShelfControllerKeysTest, KeysReachTheHeadersButtonsAndTheCardsMenu)
    {
        ShelfController& panel = openShelf(4);
        ShelfToolbar& toolbar = panel.header()->toolbar();
        QSignalSpy more(&toolbar, &ShelfToolbar::moreRequested);
        QSignalSpy picks(toolbar.eyedropperButton(), &VelmoButton::clicked);
        // Popovers close over a short fade.
        const auto allClosed = [&] {
            // The predicate settles queued work at each try while the wait lets real time pass for
            // the fade. The result is false if a panel is still open after 3000 ms.
            return QTest::qWaitFor(
                [&] {
                    settle();
                    return AnchoredPanel::openCount() == 0;
                },
                3000);
        };
        const auto popoverOpens = [&](Qt::Key k, Qt::KeyboardModifiers mods) {
            key(k, mods);
            waitUntil([] { return AnchoredPanel::openCount() > 0; });
            // The result is noted before Escape is sent, because Escape closes the popover again.
            // If nothing opened, the wait for closing is skipped and the case fails at once.
            const bool opened = AnchoredPanel::openCount() > 0;
            key(Qt::Key_Escape);
            return opened && allClosed();
        };

        struct Case {
            const char* name;
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            std::function<bool()> done;
        };
        const Case cases[] = {
            { "Shift+F10: the card's menu, on its first row", Qt::Key_F10, Qt::ShiftModifier,
                [&] {
                    key(Qt::Key_F10, Qt::ShiftModifier);
                    MenuPopover& menu = panel.commands().menus().itemMenu();
                    const bool ok = menu.panel().isOpen() && menu.content() && menu.content()->selectedIndex() == 0;
                    key(Qt::Key_Escape);
                    return ok;
                } },
            { "Menu: the card's menu", Qt::Key_Menu, {},
                [&] {
                    key(Qt::Key_Menu);
                    const bool ok = panel.commands().menus().itemMenu().panel().isOpen();
                    key(Qt::Key_Escape);
                    return ok;
                } },
            { "Ctrl+N: the new pinboard's editor", Qt::Key_N, Qt::ControlModifier,
                [&] { return popoverOpens(Qt::Key_N, Qt::ControlModifier); } },
            { "Ctrl+Shift+F: the filters", Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier,
                [&] { return popoverOpens(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier); } },
            { "Ctrl+/: the key guide", Qt::Key_Slash, Qt::ControlModifier,
                [&] {
                    // The guide's starting state is read and not assumed. After the key, both the
                    // guide and its button must differ from it, so the button cannot fall out of
                    // step with what is shown.
                    const bool before = toolbar.guide()->isShown();
                    key(Qt::Key_Slash, Qt::ControlModifier);
                    return toolbar.guide()->isShown() != before && toolbar.guideButton()->isSelected() != before;
                } },
            { "Ctrl+Shift+B: saved items", Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier,
                [&] {
                    key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
                    const bool on = model->history().query().savedOnly;
                    // The second press takes the filter off again, which checks the way back and
                    // leaves the full list for the cases that follow.
                    key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
                    return on && !model->history().query().savedOnly;
                } },
            { "F10: the Velmo menu", Qt::Key_F10, {},
                [&] {
                    key(Qt::Key_F10);
                    // The spy has been counting since before the first case, so a count of 1 also
                    // proves that Shift+F10 above did not ask for this menu.
                    return more.size() == 1 && more.first().first().value<QWidget*>() == toolbar.moreButton()
                        && more.first().at(1).toBool(); // asked by a key: the menu starts on its first row
                } },
            { "Ctrl+Shift+I: the eyedropper, where the header shows it", Qt::Key_I,
                Qt::ControlModifier | Qt::ShiftModifier,
                [&] {
                    key(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
                    // Where the header hides the button, the shortcut must do nothing and the
                    // expected count is 0. Visibility is asked relative to the window, so it is
                    // the button's own place in the header that counts.
                    return picks.size() == (toolbar.eyedropperButton()->isVisibleTo(panel.window()) ? 1 : 0);
                } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_TRUE(c.done());
            EXPECT_TRUE(allClosed());
            // The shelf must outlive each case: an Escape that reached the shelf and not the
            // popover could have hidden it.
            EXPECT_TRUE(panel.isVisible());
        }
    }

    TEST_F(ShelfControllerKeysTest, ClicksBuildTheSelectionAndTheBarFollows)
    {
        ShelfController& panel = openShelf(5);
        ASSERT_TRUE(shelf->collection()->cellForIndex(2)) << "three cards in view";
        QTest::mouseClick(cardAt(0), Qt::LeftButton);
        // The Shift click takes the range from index 0 to index 2, three cards. The Ctrl click on
        // index 1 then takes the middle one out and leaves 0 and 2.
        QTest::mouseClick(cardAt(2), Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_EQ(panel.state().selectedIDs().size(), 3);
        EXPECT_TRUE(panel.selection().bar()->shown());
        QTest::mouseClick(cardAt(1), Qt::LeftButton, Qt::ControlModifier);
        EXPECT_EQ(panel.state().selectedIDs().size(), 2);
        EXPECT_EQ(panel.selection().selectedClips().size(), 2);

        // A plain press inside the selection narrows it on release.
        QTest::mouseClick(cardAt(2), Qt::LeftButton);
        EXPECT_EQ(panel.state().selectedIDs(), QSet<QString> { model->history().clips().at(2).id });
        EXPECT_FALSE(panel.selection().bar()->shown());
    }

    TEST_F(ShelfControllerKeysTest, TabKeysStepThroughEveryTabAndWrap)
    {
        // The shelf is built here without openShelf(), because the pinboards have to exist before
        // the list is refreshed and the window is shown.
        ShelfController& panel = makeShelf();
        ids = add(3);
        // More tabs than the strip has room for: the last ones are dropped from view.
        QList<Board> boards;
        for (int i = 0; i < 3; ++i)
            whenReady(model->edits().createBoard(QStringLiteral("A rather long pinboard name %1").arg(i), i % 9, {}),
                model.get(), [&](const Board& b) { boards.append(b); });
        // Each board is delivered by a callback that appends to the local list, so the test waits
        // here until the three have arrived.
        waitUntil([&] { return boards.size() == 3; });
        refresh();
        ASSERT_TRUE(showActive(panel));
        ShelfTabs& tabs = panel.header()->tabs();
        // Seven tabs are there without any pinboard, and the three boards come after them.
        ASSERT_EQ(tabs.orderedTabs().size(), 7 + 3);
        const QList<VelmoButton*> visible = tabs.visibleTabs();
        ASSERT_GE(visible.size(), 3);
        ASSERT_LT(visible.size(), tabs.orderedTabs().size()) << "some tabs have no room";
        // The wrap below goes to the last tab. It must have no room at this point, or the check
        // would not cover a tab that is out of view.
        ASSERT_TRUE(tabs.strip()->isDetached(tabs.orderedTabs().last()));
        // This is a reference and not a copy, so the checks below read the query as the keys
        // change it.
        const ClipQuery& query = model->history().query();
        ASSERT_EQ(tabs.strip()->current(), tabs.allButton());

        key(Qt::Key_BracketRight, Qt::ControlModifier);
        EXPECT_EQ(query.kind, ClipKind::text) << "Ctrl+] from All shows the Text tab";
        EXPECT_FALSE(query.codeOnly);
        EXPECT_EQ(tabs.strip()->current(), tabs.typeButtons().first());
        key(Qt::Key_BracketLeft, Qt::ControlModifier);
        EXPECT_EQ(query.kind, std::nullopt) << "Ctrl+[ goes back to All";
        EXPECT_EQ(tabs.strip()->current(), tabs.allButton());

        // Back from the first tab wraps to the last tab, which had no room: it is shown now, or, where the kind
        // tabs leave it none, the button that offers it holds the selection.
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        // The current tab is kept even for a tab without room in the strip, so the selection can
        // be checked apart from what is drawn.
        EXPECT_EQ(tabs.strip()->current(), tabs.orderedTabs().last());
        EXPECT_EQ(tabs.tabFor(query), tabs.orderedTabs().last()) << "the list of the last tab";
        EXPECT_EQ(tabs.strip()->isDetached(tabs.orderedTabs().last()), tabs.strip()->overflowButton()->isSelected());
        key(Qt::Key_Tab);
        EXPECT_EQ(tabs.strip()->current(), tabs.allButton()) << "on from the last tab wraps to All";
        EXPECT_EQ(tabs.tabFor(query), tabs.allButton());
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        // From All at index 0, two steps lead to index 2. The strip and the query are compared
        // separately, since the highlighted tab and the listed items must agree.
        EXPECT_EQ(tabs.strip()->current(), visible.at(2)) << "Tab steps on";
        EXPECT_EQ(tabs.tabFor(query), visible.at(2));

        // While the search is being edited, Tab belongs to the field.
        key(Qt::Key_X);
        // The letter has opened the search and given its field the keyboard focus, which is
        // asserted because the next Tab would otherwise step through the tabs.
        QLineEdit* field = panel.window()->findChild<SearchBox*>()->field();
        ASSERT_TRUE(field->hasFocus());
        key(Qt::Key_Tab);
        EXPECT_EQ(tabs.tabFor(query), visible.at(2)) << "the tab did not change";
        EXPECT_EQ(field->text(), "x");
    }

} // namespace
} // namespace velmo::test
