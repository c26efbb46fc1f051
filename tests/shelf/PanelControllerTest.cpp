/*
 * Checks how the shelf controller turns the model's list into cards, selection, status line and a
 * marker for new items. A test typically changes the store or the query and calls refresh(), which
 * brings the change into the model and on to the controller; the counters of bindingStats() then
 * tell whether the controller animated, reloaded or did neither. Tests that look at cards or
 * frames first show the shelf and call settle() and run(), so that the strip is laid out. A longer
 * run(600) gives a scroll time to finish.
 */
#include "ShelfFixture.h"

#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "shelf/FreshPlate.h"
#include "shelf/ShelfScrollView.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

namespace velmo::test {
namespace {

    class PanelControllerTest : public ShelfFixture { };

    QStringList idsOf(const QList<Clip>& clips)
    {
        QStringList ids;
        for (const Clip& clip : clips)
            ids.append(clip.id);
        return ids;
    }

    TEST_F(PanelControllerTest, ListBindingAnimatesUpToSixtyChangesAndReloadsBeyond)
    {
        PanelController& panel = makeShelf();
        QStringList ids = add(200);
        // The first page holds 80 items, as the paging test shows, so the limit is raised to keep
        // all 200 and the later additions in one list.
        model->query().limit = 1000;
        refresh();
        panel.show(false);
        settle();
        run();
        ASSERT_EQ(panel.renderedClips().size(), 200);
        ASSERT_EQ(panel.collection()->count(), 200);

        // One change to the list and how far each counter may move because of it. The numbers are
        // differences, since the counters keep adding up through the whole test.
        struct Step {
            const char* name;
            std::function<void()> change;
            int reloads, batches, insertions, removals;
        };
        // Read when a step runs, not when the table is built, as the lambdas hold it by reference.
        // The steps therefore add at 1000, then 2000 + 100 = 2100, then 5000 + 200 = 5200, so no
        // two batches start at the same offset.
        int serial = 0;
        auto stats = [&] { return panel.bindingStats(); };
        // The limit counts removals and insertions together: 30 + 30 = 60 still runs as one
        // animated batch, while 31 + 30 = 61 reloads the list. A changed flag leaves the ids alone
        // and so moves neither counter.
        const Step steps[] = {
            { "same ids: a changed saved flag", [&] { storeValue(store->setSaved(ids.first(), true)); }, 0, 0, 0, 0 },
            { "one new item", [&] { add(1, "new", 1000 + serial++); }, 0, 1, 1, 0 },
            { "sixty changes",
                [&] {
                    remove(idsOf(model->clips()).mid(0, 30));
                    add(30, "batch", 2000 + serial++ * 100);
                },
                0, 1, 30, 30 },
            { "sixty-one changes",
                [&] {
                    remove(idsOf(model->clips()).mid(0, 31));
                    add(30, "big", 5000 + serial++ * 100);
                },
                1, 0, 0, 0 },
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            const PanelController::BindingStats before = stats();
            step.change();
            refresh();
            run();
            EXPECT_EQ(stats().reloads - before.reloads, step.reloads);
            EXPECT_EQ(stats().batches - before.batches, step.batches);
            EXPECT_EQ(stats().crossfades, before.crossfades);
            // lastInsertions and lastRemovals describe the latest batch. In a step without one
            // they could still hold the numbers of an earlier step, so they are skipped there.
            if (step.batches) {
                EXPECT_EQ(stats().lastInsertions, step.insertions);
                EXPECT_EQ(stats().lastRemovals, step.removals);
            }
            EXPECT_EQ(idsOf(panel.renderedClips()), idsOf(model->clips()));
            EXPECT_EQ(panel.collection()->count(), model->clips().size());
            // The cards in view show the items of their places.
            for (int index : panel.collection()->visibleIndexes()) {
                if (ClipCell* cell = panel.collection()->cellForIndex(index)) {
                    EXPECT_EQ(cell->representedId().value_or(QString()), model->clips().at(index).id) << index;
                }
            }
        }
        EXPECT_TRUE(panel.renderedClips().first().saved || model->clips().first().id != ids.first());
    }

    TEST_F(PanelControllerTest, ASwitchOfListCrossfadesOnlyWhileShown)
    {
        PanelController& panel = makeShelf();
        add(10);
        refresh();
        panel.show(false);
        settle();
        run();
        const auto before = panel.bindingStats();

        // None of the ten items is a link, so this query gives an empty list and brings up the
        // empty state.
        model->query().kind = ClipKind::link;
        refresh();
        EXPECT_EQ(panel.bindingStats().crossfades, before.crossfades + 1);
        EXPECT_EQ(panel.bindingStats().reloads, before.reloads + 1);
        EXPECT_EQ(panel.renderedScope(), "link|false|false|false||||0.0");
        EXPECT_EQ(panel.emptyTitle()->text(), "Nothing here yet");
        EXPECT_FALSE(panel.emptyTitle()->isHidden());
        EXPECT_TRUE(panel.scroll()->isHidden());

        panel.hide(false);
        model->query().kind.reset();
        refresh();
        // The hidden shelf still takes up the new list, hence the second reload, but does not
        // fade: the crossfade count stays where it was.
        EXPECT_EQ(panel.bindingStats().crossfades, before.crossfades + 1);
        EXPECT_EQ(panel.bindingStats().reloads, before.reloads + 2);
        EXPECT_EQ(panel.renderedClips().size(), 10);
    }

    TEST_F(PanelControllerTest, ASecondIdenticalReloadChangesAndRepaintsNothing)
    {
        PanelController& panel = makeShelf();
        add(30);
        refresh();
        panel.show(false);
        settle();
        run();
        // Pending paint events are worked off before the first look, as a late one could raise a
        // redraw count and look like a repaint caused by the reload.
        QCoreApplication::processEvents();
        struct Seen {
            QString status, title, detail;
            QList<int> redraws;
            int reloads, batches, refreshes;
        };
        auto seen = [&] {
            Seen s { panel.status()->text(), panel.emptyTitle()->text(), panel.emptyDetail()->text(), {},
                panel.bindingStats().reloads, panel.bindingStats().batches, panel.bindingStats().refreshes };
            for (int index : panel.collection()->visibleIndexes())
                s.redraws.append(panel.collection()->cellForIndex(index)->card()->redrawCount());
            return s;
        };
        const Seen first = seen();
        // Without this, two empty lists of redraws would compare equal and prove nothing.
        ASSERT_FALSE(first.redraws.isEmpty());
        panel.reload(false);
        run();
        const Seen second = seen();
        EXPECT_EQ(second.status, first.status);
        EXPECT_EQ(second.redraws, first.redraws);
        EXPECT_EQ(second.reloads, first.reloads);
        EXPECT_EQ(second.batches, first.batches);
        EXPECT_EQ(second.refreshes, first.refreshes);

        // Changed key bindings rebuild the cards even with the same list.
        panel.reload(true);
        EXPECT_EQ(panel.bindingStats().reloads, first.reloads + 1);
    }

    TEST_F(PanelControllerTest, StatusLineAndEmptyStates)
    {
        PanelController& panel = makeShelf(false);
        refresh();
        EXPECT_EQ(panel.status()->text(), "0 items · Paused");
        EXPECT_EQ(panel.emptyTitle()->text(), "Clipboard history is off");
        EXPECT_FALSE(panel.enableButton()->isHidden());
        EXPECT_TRUE(panel.scroll()->isHidden());

        model->setCapturing(true);
        add(1);
        refresh();
        EXPECT_EQ(panel.status()->text(), "1 item · Recording in Velmo");
        EXPECT_TRUE(panel.enableButton()->isHidden());
        EXPECT_TRUE(panel.emptyTitle()->isHidden());
        EXPECT_FALSE(panel.scroll()->isHidden());

        // Three items copied since the shelf was last seen, then an older one.
        defaults.setValue(QStringLiteral("lastSeenCopy"), double(start.addSecs(100).toSecsSinceEpoch()));
        // The offset of 200 lies past the 100 seconds stored as last seen, so these three are new
        // and the first item is not: 4 items, 3 new.
        add(3, "fresh", 200);
        panel.show(false);
        settle();
        EXPECT_EQ(panel.status()->text(), "4 items · Recording in Velmo · 3 new");

        model->setMessage(QStringLiteral("The history could not be read."));
        settle();
        panel.reload(false);
        EXPECT_EQ(panel.status()->text(), "The history could not be read.");
    }

    TEST_F(PanelControllerTest, FreshItemsAreMarkedAndSelectable)
    {
        PanelController& panel = makeShelf();
        add(20);
        defaults.setValue(QStringLiteral("lastSeenCopy"), double(start.addSecs(100).toSecsSinceEpoch()));
        add(4, "fresh", 200);
        panel.show(false);
        settle();
        run();
        ASSERT_FALSE(panel.freshPlate()->isHidden());
        ASSERT_TRUE(panel.freshButton());
        EXPECT_EQ(panel.freshButton()->text(), "Select 4 new");
        EXPECT_EQ(panel.freshPlate()->accessibleName(), "4 new items since you last opened Velmo");
        // The four new items are the newest and so sit at places 0 to 3. The plate covers the
        // union of their frames plus 6 on every side: frames that span 400 give a plate 412 wide.
        QRectF expected = *panel.collection()->frameForIndex(0);
        for (int i = 1; i < 4; ++i)
            expected = expected.united(*panel.collection()->frameForIndex(i));
        const QRectF plate = panel.collection()->mapFromContent(expected.adjusted(-6, -6, 6, 6));
        // The frames can have fractions while a widget's geometry is in whole pixels, so a
        // difference of 1 is allowed.
        EXPECT_NEAR(plate.left(), panel.freshPlate()->geometry().left(), 1);
        EXPECT_NEAR(plate.width(), panel.freshPlate()->geometry().width(), 1);
        EXPECT_NEAR(plate.height(), panel.freshPlate()->geometry().height(), 1);

        panel.selectFresh();
        EXPECT_EQ(panel.selectedIDs().size(), 4);
        EXPECT_EQ(panel.focusID(), model->clips().first().id);

        // A search hides the marker.
        model->query().text = QStringLiteral("fresh");
        refresh();
        run();
        EXPECT_TRUE(panel.freshPlate()->isHidden());
    }

    TEST_F(PanelControllerTest, SelectionFollowsTheListAcrossReloads)
    {
        PanelController& panel = makeShelf();
        const QStringList ids = add(10); // ids.last() is the newest, shown first
        refresh();
        panel.show(false);
        settle();
        run();
        EXPECT_EQ(panel.focusID(), ids.last());
        EXPECT_EQ(panel.selectedIDs(), QSet<QString> { ids.last() });

        // Focus on the card at place 3; removing it puts the focus on the card that takes its place.
        panel.selectOnly(ids.at(6), false);
        // With ten ids, oldest first, ids.at(6) stands at place 9 - 6 = 3. Once it is gone,
        // ids.at(5) moves from place 4 to 3 and takes over focus and selection.
        remove({ ids.at(6) });
        refresh();
        EXPECT_EQ(panel.focusID(), ids.at(5));
        EXPECT_EQ(panel.selectedIDs(), QSet<QString> { ids.at(5) });

        // A search is another list: the selection starts over on its first item.
        model->query().text = QStringLiteral("item1");
        refresh();
        EXPECT_EQ(panel.focusID(), model->clips().first().id);
        EXPECT_EQ(panel.selectedIDs().size(), 1);
    }

    TEST_F(PanelControllerTest, FocusScrollsItsCardIntoViewAndTheEndPagesInMore)
    {
        PanelController& panel = makeShelf();
        add(200);
        refresh();
        panel.show(false);
        settle();
        run();
        ASSERT_EQ(model->clips().size(), 80);
        CardStrip& strip = *panel.collection();

        // A card beyond the trailing edge stops 14 inside it; the first card brings the strip back to 0.
        panel.selectOnly(model->clips().at(20).id, true);
        run(600);
        const QRectF twenty = *strip.frameForIndex(20);
        // The strip scrolls just far enough for the card's right edge plus 14 to meet the end of
        // the view: with the edge at 3000 and a view of 1000, it rests at 3014 - 1000 = 2014.
        EXPECT_NEAR(strip.offset(), twenty.right() + 14 - strip.visibleLength(), 0.5);
        EXPECT_TRUE(strip.visibleIndexes().contains(20));
        panel.selectOnly(model->clips().at(0).id, true);
        run(600);
        EXPECT_NEAR(strip.offset(), 0, 0.5);

        // Scrolling to the end of the loaded cards asks the model for the next page.
        panel.scroll()->scrollTo(panel.scroll()->maximumOffset());
        waitUntil([&] { return model->clips().size() == 160; });
        EXPECT_EQ(panel.renderedClips().size(), 160);
        // A further page belongs to the same list, so it must not fade like a switch of list.
        EXPECT_EQ(panel.bindingStats().crossfades, 0);
    }

    TEST_F(PanelControllerTest, RevealLoadsPagesUntilTheItemIsThereAndSelectsIt)
    {
        PanelController& panel = makeShelf();
        const QStringList ids = add(450);
        refresh();
        const QString wanted = ids.at(450 - 1 - 350); // place 350: the fifth page of 80
        // A search that does not match is in force, so reveal has to drop it before it can find
        // the item.
        model->query().text = QStringLiteral("something else");
        refresh();
        panel.reveal(wanted);
        waitUntil([&] { return panel.focusID() == wanted; });
        run(600);
        EXPECT_TRUE(model->query().text.isEmpty());
        ASSERT_GT(model->clips().size(), 350);
        EXPECT_EQ(panel.focusID(), wanted);
        EXPECT_EQ(panel.selectedIDs(), QSet<QString> { wanted });
        EXPECT_TRUE(panel.collection()->visibleIndexes().contains(350));

        // A deleted item: the shelf opens on the whole history with nothing of it selected.
        panel.hide(false);
        remove({ ids.first() });
        panel.reveal(ids.first());
        // No focus change can be awaited for an item that is gone, so the test waits until the
        // model has stopped loading.
        waitUntil([&] { return !model->isLoadingMore() && !model->isRefreshing(); });
        run();
        EXPECT_NE(panel.focusID(), ids.first());
    }

    TEST_F(PanelControllerTest, OpeningAndCopying)
    {
        PanelController& panel = makeShelf();
        // Ten seconds before the start makes the link older than the three texts, which puts it at
        // place 3.
        const QString link
            = storeValue(store->insert(plainText("https://example.org/a"), "Browser", "firefox", start.addSecs(-10)));
        add(3);
        refresh();
        panel.show(false);
        settle();
        run();
        const Clip linkClip = model->clips().at(3);
        ASSERT_EQ(linkClip.id, link);
        ASSERT_EQ(linkClip.kind, ClipKind::link);

        // A text item is previewed beside its card and becomes the focus.
        const Clip text = model->clips().at(1);
        panel.open(text);
        ASSERT_TRUE(bubble);
        EXPECT_EQ(bubble->shows, 1);
        EXPECT_EQ(bubble->shown->id, text.id);
        EXPECT_EQ(panel.focusID(), text.id);
        EXPECT_TRUE(panel.isVisible());

        // A link opens in its application and the shelf hides.
        panel.open(linkClip);
        EXPECT_EQ(opened.last(), link);
        EXPECT_FALSE(panel.isVisible());
        EXPECT_FALSE(bubble->visible);

        // A copy with paste asked for while direct paste is off: the shelf hides, feedback "copied", no paste.
        panel.show(false);
        settle();
        // Made after the shelf is shown again, so the spy holds only the feedback of the copy
        // below.
        QSignalSpy feedback(&panel, &Shelf::restoreFeedback);
        panel.copy({ text }, false, true);
        settle();
        EXPECT_FALSE(panel.isVisible());
        ASSERT_EQ(feedback.size(), 1);
        EXPECT_EQ(feedback.at(0).at(0).value<MascotState>(), MascotState::copied);
        EXPECT_EQ(poster.pasteCount(), 0);
    }

    TEST_F(PanelControllerTest, WindowStatesAndTheLastSeenTime)
    {
        PanelController& panel = makeShelf();
        panel.show(false);
        ASSERT_EQ(windowStates.applied.size(), 1);
        using State = WindowStates::State;
        EXPECT_EQ(windowStates.applied.begin().value(),
            (QList<State> { State::above, State::sticky, State::skipTaskbar, State::skipPager }));
        EXPECT_TRUE(panel.window()->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(panel.window()->windowFlags() & Qt::FramelessWindowHint);

        // The clock is moved on so that the time of hiding differs from the time of showing, and
        // the stored value can only match if it is written on hiding.
        scheduler.advance(std::chrono::seconds(30));
        panel.hide(false);
        EXPECT_DOUBLE_EQ(defaults.numberValue("lastSeenCopy").value_or(0), double(clock().toMSecsSinceEpoch()) / 1000);
        // A second hide of a hidden shelf writes nothing.
        scheduler.advance(std::chrono::seconds(30));
        panel.hide(false);
        // Another 30 seconds have passed, so a value written by the second hide would equal the
        // clock; the older one shows that it was left alone.
        EXPECT_LT(defaults.numberValue("lastSeenCopy").value_or(0), double(clock().toMSecsSinceEpoch()) / 1000);
    }

} // namespace
} // namespace velmo::test
