/*
 * Checks the shelf from loading to hiding by calling its parts and reading back their state, with
 * the surroundings replaced by objects of the fixture that record what they were asked. The usual
 * path is add() into the store, refresh() to bring the items into the model's list, and show()
 * followed by settle() to open the shelf on it. run() then moves the fixture's time on so that
 * scrolls and delayed work can end. Window animations run on the real clock, so they are awaited
 * separately. Items are created oldest first and shown newest first, which is why many indexes
 * below are counted from the end.
 */
#include "ShelfFixture.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QTest>

#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "model/StoreError.h"
#include "shelf/strip/CardStrip.h"
#include "shelf/strip/FreshPlate.h"
#include "shelf/strip/ShelfScrollView.h"
#include "shelf/window/ShelfGeometry.h"
#include "support/FakeDesktopAppearance.h"
#include "support/ShotChecks.h"
#include "theme/Motion.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoTheme.h"

namespace velmo::test {
namespace {

    class ShelfControllerTest : public ShelfFixture { };

    TEST_F(ShelfControllerTest, ListBindingAnimatesUpToSixtyChangesAndReloadsBeyond)
    {
        ShelfController& panel = makeShelf();
        QStringList ids = add(200);
        {
            ClipQuery edited = model->history().query();
            // A page normally holds 80 items. With that limit one new item would push another off
            // the end and count as a removal too, so the limit is raised until the whole list
            // fits.
            edited.limit = 1000;
            model->history().setQuery(edited);
        }
        refresh();
        panel.show(false);
        settle();
        run();
        ASSERT_EQ(panel.state().renderedClips().size(), 200);
        ASSERT_EQ(panel.collection()->metrics().count, 200);

        // Each step changes the store and names the counters it should raise. The numbers are
        // differences, since the counters go on over the whole test.
        struct Step {
            const char* name;
            std::function<void()> change;
            int reloads, batches, insertions, removals;
        };
        // Moves the start offset of the added items on: the three adding steps get 1000, 2100 and
        // 5200, so their batches do not share one.
        int serial = 0;
        // The lambda returns a copy, so a value kept from before a step does not change with the
        // live counters.
        auto stats = [&] { return panel.cards().bindingStats(); };
        const Step steps[] = {
            { "same ids: a changed saved flag", [&] { storeValue(store->setSaved(ids.first(), true)); }, 0, 0, 0, 0 },
            { "one new item", [&] { add(1, "new", 1000 + serial++); }, 0, 1, 1, 0 },
            { "sixty changes",
                [&] {
                    // Insertions and removals are added together for the limit: 30 removed and 30
                    // new make 60, which is still animated as one batch.
                    remove(idsOf(model->history().clips()).mid(0, 30));
                    add(30, "batch", 2000 + serial++ * 100);
                },
                0, 1, 30, 30 },
            { "sixty-one changes",
                [&] {
                    // One more removal makes 31 + 30 = 61 changes, so the list is reloaded and no
                    // batch is counted.
                    remove(idsOf(model->history().clips()).mid(0, 31));
                    add(30, "big", 5000 + serial++ * 100);
                },
                1, 0, 0, 0 },
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            const ShelfCards::BindingStats before = stats();
            step.change();
            refresh();
            run();
            EXPECT_EQ(stats().reloads - before.reloads, step.reloads);
            EXPECT_EQ(stats().batches - before.batches, step.batches);
            EXPECT_EQ(stats().crossfades, before.crossfades);
            // The last counts are compared only after a batch, because in the other steps no batch
            // has set them anew.
            if (step.batches) {
                EXPECT_EQ(stats().lastInsertions, step.insertions);
                EXPECT_EQ(stats().lastRemovals, step.removals);
            }
            // However the change was carried out, the rendered list must end up equal to the
            // model's list, in the same order.
            EXPECT_EQ(idsOf(panel.state().renderedClips()), idsOf(model->history().clips()));
            EXPECT_EQ(panel.collection()->metrics().count, model->history().clips().size());
            // The cards in view show the items of their places.
            for (int index : panel.collection()->visibleIndexes()) {
                // An index in view may be without a cell, and a cell may represent no item, so
                // both are allowed for before the id is compared.
                if (ClipCell* cell = panel.collection()->cellForIndex(index)) {
                    EXPECT_EQ(cell->representedId().value_or(QString()), model->history().clips().at(index).id)
                        << index;
                }
            }
        }
        EXPECT_TRUE(panel.state().renderedClips().first().saved || model->history().clips().first().id != ids.first());
    }

    TEST_F(ShelfControllerTest, ASwitchOfListCrossfadesOnlyWhileShown)
    {
        ShelfController& panel = shownShelf(10);
        // A copy of the counters from before the switches. Both halves of the test are measured
        // against it.
        const auto before = panel.cards().bindingStats();

        {

            ClipQuery edited = model->history().query();

            // The items are plain text, so a list of links comes out empty. The switch therefore
            // also tests the change from the strip to the empty state.
            edited.kind = ClipKind::link;

            model->history().setQuery(edited);
        }
        refresh();
        // A crossfade goes together with a reload, so a single switch raises both counters by one.
        EXPECT_EQ(panel.cards().bindingStats().crossfades, before.crossfades + 1);
        EXPECT_EQ(panel.cards().bindingStats().reloads, before.reloads + 1);
        EXPECT_EQ(panel.state().renderedScope(), "link|false|false|false||||0.0");
        EXPECT_EQ(panel.emptyState().title()->text(), "Nothing here yet");
        EXPECT_FALSE(panel.emptyState().title()->isHidden());
        EXPECT_TRUE(panel.scroll()->isHidden());

        panel.hide(false);
        run(); // the fade-out ends
        {
            ClipQuery edited = model->history().query();
            edited.kind.reset();
            model->history().setQuery(edited);
        }
        refresh();
        // Going back to the full list while hidden raises the reloads to two but leaves the
        // crossfades at one: there is nobody to see a fade.
        EXPECT_EQ(panel.cards().bindingStats().crossfades, before.crossfades + 1);
        EXPECT_EQ(panel.cards().bindingStats().reloads, before.reloads + 2);
        EXPECT_EQ(panel.state().renderedClips().size(), 10);
    }

    TEST_F(ShelfControllerTest, ASecondIdenticalReloadChangesAndRepaintsNothing)
    {
        ShelfController& panel = shownShelf(30);
        // Paints still waiting from the opening are dealt with first. Counted later, they would
        // look like redraws caused by the reload.
        QCoreApplication::processEvents();
        // A snapshot of what a needless reload could disturb: the texts, the redraw count of each
        // card in view and the binding counters.
        struct Seen {
            QString status, title, detail;
            QList<int> redraws;
            int reloads, batches, refreshes;
        };
        auto seen = [&] {
            Seen s { panel.header()->status()->text(), panel.emptyState().title()->text(),
                panel.emptyState().detail()->text(), {}, panel.cards().bindingStats().reloads,
                panel.cards().bindingStats().batches, panel.cards().bindingStats().refreshes };
            for (int index : panel.collection()->visibleIndexes())
                s.redraws.append(panel.collection()->cellForIndex(index)->card()->redrawCount());
            return s;
        };
        const Seen first = seen();
        // Without a card in view the two lists of redraw counts would be equal for want of
        // anything to compare.
        ASSERT_FALSE(first.redraws.isEmpty());
        panel.reload(false);
        run();
        const Seen second = seen();
        EXPECT_EQ(second.status, first.status);
        EXPECT_EQ(second.redraws, first.redraws);
        EXPECT_EQ(second.reloads, first.reloads);
        EXPECT_EQ(second.batches, first.batches);
        // The refresh counter must stand still too, so cards updated in place without a full
        // reload would also be noticed.
        EXPECT_EQ(second.refreshes, first.refreshes);

        // Changed key bindings rebuild the cards even with the same list.
        panel.reload(true);
        EXPECT_EQ(panel.cards().bindingStats().reloads, first.reloads + 1);
    }

    TEST_F(ShelfControllerTest, StatusLineAndEmptyStates)
    {
        // Created with capturing off, which gives the paused status and the empty state that
        // offers to switch it on.
        ShelfController& panel = makeShelf(false);
        refresh();
        EXPECT_EQ(panel.header()->status()->text(), "0 items · Paused");
        EXPECT_EQ(panel.emptyState().title()->text(), "Clipboard history is off");
        EXPECT_FALSE(panel.emptyState().enableButton()->isHidden());
        EXPECT_TRUE(panel.scroll()->isHidden());

        // Switching capture on and adding one item must hide the button, the title and the whole
        // empty state, and bring the strip back.
        model->captureSwitch().setCapturing(true);
        add(1);
        refresh();
        EXPECT_EQ(panel.header()->status()->text(), "1 item · Recording in Velmo");
        EXPECT_TRUE(panel.emptyState().enableButton()->isHidden());
        EXPECT_TRUE(panel.emptyState().title()->isHidden());
        EXPECT_FALSE(panel.scroll()->isHidden());

        // Three items copied since the shelf was last seen, then an older one.
        defaults.setValue(QStringLiteral("lastSeenCopy"), double(start.addSecs(100).toSecsSinceEpoch()));
        // The last visit was set to 100 s after the start. The three items at offset 200 come
        // after it and the first item before it, so the status counts four items and three new
        // ones.
        add(3, "fresh", 200);
        panel.show(false);
        settle();
        EXPECT_EQ(panel.header()->status()->text(), "4 items · Recording in Velmo · 3 new");

        // A message replaces the whole status, counts included. The reload is what writes it into
        // the header.
        model->line().setMessage(QStringLiteral("The history could not be read."));
        settle();
        panel.reload(false);
        EXPECT_EQ(panel.header()->status()->text(), "The history could not be read.");
    }

    // A failure of the history is shown whole: on one line where there is room, else on a second, and in the
    // tooltip.
    TEST_F(ShelfControllerTest, ALongFailureShowsWholeInTheStatusLineAndItsTooltip)
    {
        ShelfController& panel = shownShelf(3);
        // A set width keeps the room for the sentence the same from run to run. Whether it then
        // fits on one line still depends on the font.
        panel.window()->resize(1600, 396);
        run();
        const QString sentence = StoreError::locked().errorDescription() + QStringLiteral(" 12 copies wait in memory.");
        model->line().report(sentence);
        settle();
        panel.reload(false);
        // Delivers the layout requests the new text has posted, so that sizes are read after the
        // header has been laid out again.
        QCoreApplication::sendPostedEvents();
        ThemeLabel* line = panel.header()->status();
        EXPECT_EQ(line->text(), sentence);
        EXPECT_EQ(line->toolTip(), sentence);
        EXPECT_EQ(line->shownText(), sentence) << "not cut";
        // On one line where the row has room for it, else on a second: every line of it fits.
        if (line->wordWrap()) {
            // Two lines need about twice the height of the font, with one pixel allowed for
            // rounding: a font 17 high asks for at least 33.
            EXPECT_GE(line->height(), 2 * line->fontMetrics().height() - 1);
            EXPECT_LE(line->heightForWidth(line->width()), line->height()) << "every line of it fits";
        } else {
            // On a single line the label must be at least as wide as the sentence, or part of it
            // would be cut.
            EXPECT_GE(line->width(), line->fontMetrics().horizontalAdvance(sentence));
        }

        // An empty message means there is none, so the reload puts the usual status back and the
        // label must give up its second line.
        model->line().setMessage(QString());
        panel.reload(false);
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(line->wordWrap()) << "the usual status takes one line again";
        EXPECT_EQ(line->toolTip(), line->text());
    }

    TEST_F(ShelfControllerTest, FreshItemsAreMarkedAndSelectable)
    {
        ShelfController& panel = makeShelf();
        add(20);
        defaults.setValue(QStringLiteral("lastSeenCopy"), double(start.addSecs(100).toSecsSinceEpoch()));
        // The last visit lies between the first twenty items and these four, so exactly the four
        // at the front of the list count as new.
        add(4, "fresh", 200);
        panel.show(false);
        settle();
        run();
        ASSERT_FALSE(panel.freshMarker().plate()->isHidden());
        ASSERT_TRUE(panel.freshMarker().button());
        EXPECT_EQ(panel.freshMarker().button()->text(), "Select 4 new");
        EXPECT_EQ(panel.freshMarker().plate()->accessibleName(), "4 new items since you last opened Velmo");
        // The plate should surround the new cards, which are the newest and so hold the indexes 0
        // to 3. Their frames are joined one after the other.
        QRectF expected = *panel.collection()->metrics().frameForIndex(0);
        for (int i = 1; i < 4; ++i)
            expected = expected.united(*panel.collection()->metrics().frameForIndex(i));
        // The joined frame grows by 6 on each side and is mapped from the strip's content to the
        // view, where the plate's geometry lives. One pixel of tolerance covers the rounding to
        // whole pixels.
        const QRectF plate = panel.collection()->mapFromContent(expected.adjusted(-6, -6, 6, 6));
        EXPECT_NEAR(plate.left(), panel.freshMarker().plate()->geometry().left(), 1);
        EXPECT_NEAR(plate.width(), panel.freshMarker().plate()->geometry().width(), 1);
        EXPECT_NEAR(plate.height(), panel.freshMarker().plate()->geometry().height(), 1);

        panel.freshMarker().selectFresh();
        EXPECT_EQ(panel.state().selectedIDs().size(), 4);
        // Selecting the new items also moves the focus, to the first of them.
        EXPECT_EQ(panel.state().focusID(), model->history().clips().first().id);

        // A search hides the marker.
        {
            ClipQuery edited = model->history().query();
            edited.text = QStringLiteral("fresh");
            model->history().setQuery(edited);
        }
        refresh();
        run();
        EXPECT_TRUE(panel.freshMarker().plate()->isHidden());
    }

    TEST_F(ShelfControllerTest, SelectionFollowsTheListAcrossReloads)
    {
        ShelfController& panel = makeShelf();
        const QStringList ids = add(10); // ids.last() is the newest, shown first
        refresh();
        panel.show(false);
        settle();
        run();
        // Opening picks the newest item by itself, so there is a focus and a selection before
        // anything is clicked.
        EXPECT_EQ(panel.state().focusID(), ids.last());
        EXPECT_EQ(panel.state().selectedIDs(), QSet<QString> { ids.last() });

        // Focus on the card at place 3; removing it puts the focus on the card that takes its place.
        panel.selection().selectOnly(ids.at(6), false);
        // Place 3 of ten is ids.at(6), because 10 - 1 - 3 = 6. With it gone, ids.at(5) moves up
        // from place 4 to place 3 and inherits the focus.
        remove({ ids.at(6) });
        refresh();
        EXPECT_EQ(panel.state().focusID(), ids.at(5));
        EXPECT_EQ(panel.state().selectedIDs(), QSet<QString> { ids.at(5) });

        // A search is another list: the selection starts over on its first item.
        {
            ClipQuery edited = model->history().query();
            edited.text = QStringLiteral("item1");
            model->history().setQuery(edited);
        }
        refresh();
        EXPECT_EQ(panel.state().focusID(), model->history().clips().first().id);
        EXPECT_EQ(panel.state().selectedIDs().size(), 1);
    }

    TEST_F(ShelfControllerTest, FocusScrollsItsCardIntoViewAndTheEndPagesInMore)
    {
        ShelfController& panel = shownShelf(200);
        // The store holds 200 items, but only the first page of 80 is loaded. The paging check at
        // the end starts from this number.
        ASSERT_EQ(model->history().clips().size(), 80);
        CardStrip& strip = *panel.collection();

        // A card beyond the trailing edge stops 14 inside it; the first card brings the strip back to 0.
        panel.selection().selectOnly(model->history().clips().at(20).id, true);
        run(600);
        const QRectF twenty = *strip.metrics().frameForIndex(20);
        // The card's far edge plus 14 should coincide with the end of the visible range. An edge
        // at 6000 in a view of 1000 gives an offset of 5014.
        EXPECT_NEAR(strip.offset(), twenty.right() + 14 - strip.visibleLength(), 0.5);
        EXPECT_TRUE(strip.visibleIndexes().contains(20));
        panel.selection().selectOnly(model->history().clips().at(0).id, true);
        run(600);
        EXPECT_NEAR(strip.offset(), 0, 0.5);

        // Scrolling to the end of the loaded cards asks the model for the next page.
        panel.scroll()->scrollTo(panel.scroll()->maximumOffset());
        // Reaching the end adds a second page of 80 to the first, which makes 160.
        waitUntil([&] { return model->history().clips().size() == 160; });
        EXPECT_EQ(panel.state().renderedClips().size(), 160);
        // More items of the same list are no switch of list, so loading them must not crossfade
        // the cards.
        EXPECT_EQ(panel.cards().bindingStats().crossfades, 0);
    }

    TEST_F(ShelfControllerTest, RevealLoadsPagesUntilTheItemIsThereAndSelectsIt)
    {
        ShelfController& panel = makeShelf();
        const QStringList ids = add(450);
        refresh();
        // The ids run from oldest to newest, so place 350 is ids.at(99). Pages of 80 put the
        // places 320 to 399 on the fifth page, so several loads are needed to reach it.
        const QString wanted = ids.at(450 - 1 - 350); // place 350: the fifth page of 80
        {
            // A search that does not match hides the wanted item. reveal() has to clear it before
            // the item can be found.
            ClipQuery edited = model->history().query();
            edited.text = QStringLiteral("something else");
            model->history().setQuery(edited);
        }
        refresh();
        panel.reveal(wanted);
        waitUntil([&] { return panel.state().focusID() == wanted; });
        run(600);
        EXPECT_TRUE(model->history().query().text.isEmpty());
        // Place 350 exists only once more than 350 items are loaded. The assertion shows that the
        // pages were really fetched.
        ASSERT_GT(model->history().clips().size(), 350);
        EXPECT_EQ(panel.state().focusID(), wanted);
        EXPECT_EQ(panel.state().selectedIDs(), QSet<QString> { wanted });
        EXPECT_TRUE(panel.collection()->visibleIndexes().contains(350));

        // A deleted item: the shelf opens on the whole history with nothing of it selected.
        panel.hide(false);
        // Deleted while the shelf is hidden, the item cannot turn up on any page, so the search
        // for it has to end by itself.
        remove({ ids.first() });
        panel.reveal(ids.first());
        // No focus will announce the end this time, so the test waits until the model is neither
        // loading more nor refreshing.
        waitUntil([&] { return !model->history().isLoadingMore() && !model->history().isRefreshing(); });
        run();
        EXPECT_NE(panel.state().focusID(), ids.first());
    }

    TEST_F(ShelfControllerTest, OpeningFollowsTheSafeRules)
    {
        ShelfController& panel = makeShelf();
        // Real files: a document, a script that could run, a desktop launcher.
        auto write = [&](const QString& name, const QByteArray& bytes, bool executable) {
            // The file is written under the fixture's folder and its full path returned. The
            // executable bit is added to the permissions it already has.
            QFile file(dir.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            file.close();
            if (executable)
                file.setPermissions(file.permissions() | QFileDevice::ExeUser);
            return file.fileName();
        };
        const QString document = write("notes.txt", "plain notes\n", false);
        const QString script = write("tidy.sh", "#!/bin/sh\necho hi\n", true);
        const QString launcher = write("tool.desktop", "[Desktop Entry]\nExec=tool\n", false);
        // Builds a payload of one item with a single file URL, encoded to bytes. Nothing is read
        // from the file, so a path that does not exist can be used as well.
        auto fileItem = [](const QString& path) {
            return ClipboardPayload(
                { { Representation { QStringLiteral("public.file-url"), QUrl::fromLocalFile(path).toEncoded() } } });
        };
        struct Case {
            const char* name;
            ClipboardPayload payload;
            QString opened; // the URL the desktop was asked to open
            QString revealed; // the path shown in the file manager
            bool previewed;
        };
        // A web link and an ordinary document are opened. A script or launcher is shown in the
        // file manager, and the rest is previewed. Text that merely spells out a file URL stays
        // text, so it does not open the file.
        const Case cases[] = {
            { "a plain word", plainText("hello"), {}, {}, true },
            { "a web link", plainText("https://example.org/a"), "https://example.org/a", {}, false },
            { "text holding a file URL", plainText(QUrl::fromLocalFile(document).toString()), {}, {}, true },
            { "a document", fileItem(document), QUrl::fromLocalFile(document).toString(), {}, false },
            { "a script is shown, not run", fileItem(script), {}, script, false },
            { "a launcher is shown, not run", fileItem(launcher), {}, launcher, false },
            { "a missing file", fileItem(dir.filePath("gone.txt")), {}, {}, true },
        };
        int second = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The growing second makes each item newer than those of the cases before it. Its id
            // is kept because the position is looked up afterwards.
            const QString id = storeValue(store->insert(c.payload, "App", "org.example.App", start.addSecs(++second)));
            refresh();
            panel.show(false);
            settle();
            run();
            // The opener keeps its records from one case to the next, so they are emptied before
            // this one acts.
            opener.opened.clear();
            opener.revealed.clear();
            // The bubble may not exist before the first preview. Its count is cumulative, so only
            // the difference is checked.
            const int shows = bubble ? bubble->shows : 0;
            const int index = [&] {
                for (int i = 0; i < model->history().clips().size(); ++i)
                    if (model->history().clips().at(i).id == id)
                        return i;
                return -1;
            }();
            // The lookup gives -1 when the new item is not in the list, and the test stops here
            // before using that as an index.
            ASSERT_GE(index, 0);
            panel.preview().open(model->history().clips().at(index));
            EXPECT_EQ(opener.opened.isEmpty() ? QString() : opener.opened.first().toString(), c.opened);
            EXPECT_EQ(opener.revealed.value(0), c.revealed);
            EXPECT_EQ((bubble ? bubble->shows : 0) - shows, c.previewed ? 1 : 0);
            EXPECT_EQ(panel.isVisible(), c.previewed); // opening elsewhere hides the shelf
            if (c.previewed) {
                EXPECT_EQ(panel.state().focusID(), id); // the previewed card becomes the focus
            }
            // A preview leaves the shelf open, so it is hidden here and the next case starts from
            // the same state.
            panel.hide(false);
        }
    }

    TEST_F(ShelfControllerTest, CopyFollowUpPastesOnlyWhenAllowedAndTrusted)
    {
        struct Case {
            const char* name;
            bool paste, directPaste, trusted;
            MascotState feedback;
            int pastes;
        };
        // A paste needs the request, the setting and the trust together. Each of the first three
        // cases lacks one of them and must fall back to copying, with the feedback to match.
        const Case cases[] = {
            { "copy only", false, true, true, MascotState::copied, 0 },
            { "paste with direct paste off", true, false, true, MascotState::copied, 0 },
            { "paste without trust", true, true, false, MascotState::copied, 0 },
            { "paste", true, true, true, MascotState::pasting, 1 },
        };
        ShelfController& panel = makeShelf();
        add(3);
        refresh();
        const RunningApplication editor { QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 4242 };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Names the application in front before the shelf opens, so that a paste has somewhere
            // to go.
            front.front = editor;
            model->paste().setDirectPaste(c.directPaste);
            trust.trusted = c.trusted;
            panel.show(false);
            settle();
            // The spy is new in each case, so exactly one feedback is expected from the copy that
            // follows.
            QSignalSpy feedback(&panel, &Shelf::restoreFeedback);
            const int before = poster.pasteCount();
            panel.commands().copy({ model->history().clips().at(1) }, false, c.paste);
            settle();
            // Time passes before the pastes are counted, so one posted late would also be caught
            // in the cases that expect none.
            run(500);
            EXPECT_FALSE(panel.isVisible());
            ASSERT_EQ(feedback.size(), 1);
            EXPECT_EQ(feedback.at(0).at(0).value<MascotState>(), c.feedback);
            // The poster counts over all the cases, so the number from before the copy is taken
            // off.
            EXPECT_EQ(poster.pasteCount() - before, c.pastes);
        }
    }

    TEST_F(ShelfControllerTest, WheelOutsideTheStripScrollsItAndBadInputIsHarmless)
    {
        ShelfController& panel = makeShelf();
        // An empty history: nothing to scroll, preview or pulse.
        panel.show(false);
        settle();
        // An angle of -120 is one notch of an ordinary wheel, turned towards the user. With no
        // cards there is nothing to scroll, so the event must stay unaccepted.
        QWheelEvent still(QPointF(5, 5), panel.window()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(panel.window(), &still);
        EXPECT_FALSE(still.isAccepted());
        // A clip with nothing but an id that the list does not know, used below for a preview, a
        // reveal and a copy.
        Clip stranger;
        stranger.id = QStringLiteral("not-in-the-list");
        panel.preview().show(stranger, std::nullopt);
        // No card stands for the clip, so no bubble may appear, whether one has been created by
        // now or not.
        EXPECT_FALSE(bubble && bubble->visible);
        panel.reveal(QStringLiteral("not-in-the-list"));
        waitUntil([&] { return !model->history().isRefreshing() && !model->history().isLoadingMore(); });
        EXPECT_TRUE(panel.state().selectedIDs().isEmpty());

        add(40);
        refresh();
        run();
        // A notch over the header, outside the strip, moves the card strip (after its glide).
        QWheelEvent notch(QPointF(5, 5), panel.window()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(panel.window(), &notch);
        run(600);
        EXPECT_GT(panel.collection()->offset(), 0);
        // A copy of an item that is not loaded still reaches the model with the others.
        QSignalSpy copied(&model->paste(), &CopyPaste::copied);
        panel.commands().copy({ model->history().clips().at(0), stranger }, false, false);
        settle();
        // One signal stands for the whole copy and not one for each item, so the unknown clip does
        // not add another.
        EXPECT_EQ(copied.size(), 1);
    }

    TEST_F(ShelfControllerTest, EdgeChangesSlideOnlyAlongTheSameAxis)
    {
        ShelfController& panel = makeShelf();
        add(5);
        refresh();
        panel.show(false);
        settle();
        QScreen* screen = panel.window()->screen();
        ASSERT_TRUE(screen);
        struct Step {
            ShelfEdge edge;
            bool slides;
        };
        // The order matters, as each step starts from the edge the previous one left. Left to
        // right and top to bottom keep the strip's direction and slide, while right to top turns
        // it and must jump.
        for (const Step& step : { Step { ShelfEdge::left, false }, Step { ShelfEdge::right, true },
                 Step { ShelfEdge::top, false }, Step { ShelfEdge::bottom, true } }) {
            SCOPED_TRACE(ShelfEdges::rawValue(step.edge).toStdString());
            model->prefs().shelf().setShelfEdge(step.edge);
            panel.applyCardSize();
            EXPECT_EQ(Motion::isAnimating(panel.window(), "geometry"), step.slides);
            // The wait comes before the geometry check, since a sliding window passes through
            // frames that belong to neither edge.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !Motion::isAnimating(panel.window(), "geometry"); }, 2000));
            EXPECT_EQ(panel.window()->geometry(),
                ShelfGeometry::frame(step.edge, screen->geometry(), screen->availableGeometry(), 1.0));
            EXPECT_EQ(panel.state().layoutEdge(), step.edge);
            // The layout has to turn with the window: after a step the strip is vertical exactly
            // when the shelf sits on the left or right edge.
            EXPECT_EQ(panel.collection()->metrics().vertical, ShelfEdges::isVertical(step.edge));
        }
        // A hidden shelf takes its frame at once.
        panel.hide(false);
        // Hiding may depend on both clocks, so the predicate moves the fixture's time on by 50 at
        // each try while real time passes too.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                run(50);
                return !panel.window()->isVisible();
            },
            3000));
        model->prefs().shelf().setShelfEdge(ShelfEdge::top);
        panel.applyCardSize();
        EXPECT_FALSE(Motion::isAnimating(panel.window(), "geometry"));
    }

    TEST_F(ShelfControllerTest, PreviewFollowsItsCardAndClosesWhenItLeavesTheView)
    {
        ShelfController& panel = makeShelf();
        // On the left edge the strip is vertical, so the scrolls below move the card up towards
        // the header.
        model->prefs().shelf().setShelfEdge(ShelfEdge::left);
        add(30);
        refresh();
        panel.show(false);
        settle();
        run();
        CardStrip& strip = *panel.collection();
        ASSERT_TRUE(strip.metrics().vertical);
        const Clip second = model->history().clips().at(1);
        panel.preview().show(second, std::nullopt);
        run(600);
        ASSERT_TRUE(bubble && bubble->visible);
        // Keeps the count from before the scroll, because the bubble may already have followed the
        // card while the opening settled.
        const int follows = bubble->follows;
        // A user scroll that keeps the card in view moves the bubble with it.
        QWheelEvent down(QPointF(20, 200), panel.window()->mapToGlobal(QPointF(20, 200)), QPoint(0, -4), QPoint(0, -4),
            Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
        // The event carries a pixel delta and a scroll phase, as a touchpad does. Four pixels are
        // too few to take the card out of view, so the bubble should follow and not close.
        QCoreApplication::sendEvent(panel.scroll(), &down);
        EXPECT_GT(bubble->follows, follows);
        EXPECT_TRUE(bubble->visible);
        // Once the card's middle is within the top 128 of the visible range (under the header), it closes.
        const QRectF frame = *strip.metrics().frameForIndex(1);
        // Puts the card's middle 127 below the top of the view: a middle at 400 gives an offset of
        // 273. That is just inside the limit of 128.
        panel.scroll()->scrollTo(frame.center().y() - 127);
        QWheelEvent more(QPointF(20, 200), panel.window()->mapToGlobal(QPointF(20, 200)), QPoint(0, -1), QPoint(0, -1),
            Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
        // The position was set by the program, so one small scroll by the user follows, and that
        // is what makes the bubble check its card again.
        QCoreApplication::sendEvent(panel.scroll(), &more);
        EXPECT_FALSE(bubble->visible);
        EXPECT_TRUE(bubble->lastCloseAnimated);
    }

    TEST_F(ShelfControllerTest, WindowStatesAndTheLastSeenTime)
    {
        ShelfController& panel = makeShelf();
        panel.show(false);
        settle(); // the first page arrives and the shelf opens
        // One entry means that the states were applied to a single window. The next check reads
        // that entry without having to name its key.
        ASSERT_EQ(windowStates.applied.size(), 1);
        using State = WindowStates::State;
        EXPECT_EQ(windowStates.applied.begin().value(),
            (QList<State> { State::above, State::sticky, State::skipTaskbar, State::skipPager }));
        EXPECT_TRUE(panel.window()->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(panel.window()->windowFlags() & Qt::FramelessWindowHint);

        // Moves the clock on while the shelf is open, so that the stored time can be told apart
        // from the time of opening.
        scheduler.advance(std::chrono::seconds(30));
        panel.hide(false);
        // The time is kept in seconds with the milliseconds as a fraction, so the clock's value is
        // divided by 1000 before comparing.
        EXPECT_DOUBLE_EQ(defaults.numberValue("lastSeenCopy").value_or(0), double(clock().toMSecsSinceEpoch()) / 1000);
        // A second hide of a hidden shelf writes nothing.
        scheduler.advance(std::chrono::seconds(30));
        panel.hide(false);
        // The clock is another 30 seconds on, so the stored time is now behind it. Had the second
        // hide written it again, the two would be equal.
        EXPECT_LT(defaults.numberValue("lastSeenCopy").value_or(0), double(clock().toMSecsSinceEpoch()) / 1000);
    }

    // What the shelf window held when it was first painted after an opening.
    class FirstFrameWatch final : public QObject {
    public:
        explicit FirstFrameWatch(ShelfController& panel)
            : m_panel(panel)
        {
            // A filter on the application sees an event before the widget that receives it. What
            // it reads is therefore the state in which the first paint begins.
            qApp->installEventFilter(this);
        }
        ~FirstFrameWatch() override { qApp->removeEventFilter(this); }
        bool painted = false;
        int cardsShown = 0;
        bool firstFocused = false;
        bool firstSelected = false;
        bool firstRing = false;
        // No window has a negative opacity, so a value that was not recorded matches neither 0 nor
        // 1 in the checks.
        double opacity = -1;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // Lets everything pass but the first paint in the shelf's window. The check for a
            // widget must come before the cast, since an application filter also sees events for
            // objects that are not widgets.
            if (painted || event->type() != QEvent::Paint || !watched->isWidgetType()
                || static_cast<QWidget*>(watched)->window() != m_panel.window())
                return false;
            painted = true;
            opacity = m_panel.window()->windowOpacity();
            CardStrip* strip = m_panel.collection();
            // A card counts when it is not hidden within the window and has a size, so a cell that
            // exists but was not laid out adds nothing.
            for (int index : strip->visibleIndexes())
                if (ClipCell* cell = strip->cellForIndex(index); cell && cell->card()
                    && cell->card()->isVisibleTo(m_panel.window()) && !cell->card()->size().isEmpty())
                    ++cardsShown;
            if (ClipCell* cell = strip->cellForIndex(0); cell && cell->card()) {
                firstFocused = cell->card()->isFocusedCard();
                firstSelected = cell->card()->isSelected();
                firstRing = cell->card()->metal() != nullptr;
            }
            // Returning false lets the paint go on, so watching does not change what is drawn.
            return false;
        }

    private:
        ShelfController& m_panel;
    };

    // Where the window is simply there (no compositor, or Reduce Motion), the first frame of an opening already
    // shows the cards and the focused first card with its ring (night look), the first time and again after a
    // hide; where a compositor fades the window in (one that cannot blur too), the cards enter one by one as it does.
    TEST_F(ShelfControllerTest, TheFirstFrameOfAnOpeningShowsTheCardsAndTheFocus)
    {
        struct Case {
            const char* name;
            bool compositor;
            bool reduceMotion;
            bool animated;
            bool cardsAtOnce;
            bool blurs = true;
        };
        // The cards are expected at once when there is no compositor or when motion is reduced.
        // The third field from the front of each row does not matter for that; whether the window
        // can be blurred does not either.
        const Case cases[] = {
            { "no compositor, animated", false, false, true, true },
            { "no compositor, at once", false, false, false, true },
            { "reduce motion", true, true, true, true },
            { "no compositor, animated, again", false, false, true, true },
            { "compositor, animated", true, false, true, false },
            { "compositor that cannot blur, animated", true, false, true, false, false },
            { "compositor that cannot blur, reduce motion", true, true, true, true, false },
        };
        FakeDesktopAppearance desktop;
        VelmoTheme::setDesktop(&desktop);
        VelmoTheme::apply(QStringLiteral("night"));
        ShelfController& panel = makeShelf();
        add(6);
        refresh();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            desktop.setCompositing(c.compositor);
            // Transparency counts as reduced when there is no compositor and also when the
            // compositor cannot blur.
            desktop.setReduceTransparency(!c.compositor || !c.blurs);
            desktop.setReduceMotion(c.reduceMotion);
            // The watch must be in place before show(), or the first paint could pass unseen. It
            // lives for one round, so each opening is recorded afresh.
            FirstFrameWatch watch(panel);
            panel.show(c.animated);
            waitUntil([&] { return watch.painted; });
            if (c.cardsAtOnce) {
                EXPECT_GE(watch.cardsShown, 3) << "cards in the first frame";
                EXPECT_EQ(watch.opacity, 1.0);
            } else {
                EXPECT_EQ(watch.opacity, 0.0) << "the window fades in from nothing";
            }
            EXPECT_TRUE(watch.firstFocused) << "the focus in the first frame";
            EXPECT_TRUE(watch.firstSelected);
            EXPECT_TRUE(watch.firstRing) << "the ring in the first frame";
            run(1000);
            ASSERT_TRUE(waitForStillness(panel.window())); // the window's move and fade run on the real clock
            // The shelf is hidden and comes to rest before the next round changes the desktop, so
            // that each case is a complete opening of its own.
            panel.hide(false);
            run(1000);
            ASSERT_TRUE(waitForStillness(panel.window()));
        }
        // Look and desktop are shared by the whole process. They are put back for the tests that
        // follow, and the theme must let go of the desktop before this local object is destroyed.
        VelmoTheme::apply(QStringLiteral("light"));
        VelmoTheme::setDesktop(nullptr);
    }
    TEST_F(ShelfControllerTest, CardsAreButtonsToAssistiveTechnology)
    {
        ShelfController& panel = makeShelf();
        const QStringList ids = add(3);
        panel.show(false);
        settle();
        run();
        // The cell is looked up by the item's id, so the test does not rely on where the card was
        // laid out.
        ClipCell* cell = nullptr;
        for (int index : panel.collection()->visibleIndexes())
            if (ClipCell* c = panel.collection()->cellForIndex(index); c && c->representedId() == ids.at(1))
                cell = c;
        ASSERT_NE(cell, nullptr);
        // Qt keeps the interface in its own cache and deletes it with the widget, so the test must
        // not delete it.
        QAccessibleInterface* card = QAccessible::queryAccessibleInterface(cell->card());
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->role(), QAccessible::Button);
        const QString name = card->text(QAccessible::Name);
        EXPECT_TRUE(name.contains(QStringLiteral("item1"))) << name.toStdString();
        // The spoken name begins with the kind of the item and also contains its text, here item1
        // for the second oldest.
        EXPECT_TRUE(name.startsWith(QStringLiteral("Text"))) << name.toStdString();
        ASSERT_NE(card->actionInterface(), nullptr);
        EXPECT_EQ(card->actionInterface()->actionNames(), QStringList { QAccessibleActionInterface::pressAction() });

        // Pressing it does what a click does: the card is chosen.
        card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        run(0);
        EXPECT_EQ(panel.state().selectedIDs(), QSet<QString> { ids.at(1) });
    }

    TEST_F(ShelfControllerTest, AHoveredCardRisesFourPointsAndSettlesBack)
    {
        ShelfController& panel = makeShelf();
        const QStringList ids = add(2);
        panel.show(false);
        settle();
        run();
        ClipCell* cell = panel.collection()->cellForIndex(0);
        ASSERT_NE(cell, nullptr);
        CardView* card = cell->card();
        const QRect rest = card->geometry();
        // The rise of 4 belongs to a card 272 wide and shrinks with it: at 204 it is 3. Below 34
        // it would round to 0, and the check for movement would prove nothing, hence the
        // assertion.
        const int rise = qRound(4 * card->width() / 272.0);
        ASSERT_GT(rise, 0);

        // The event is made by hand and sent straight to the card, so the result does not depend
        // on where the real pointer is.
        QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
        QCoreApplication::sendEvent(card, &enter);
        EXPECT_TRUE(QTest::qWaitFor([&] { return card->geometry().top() == rest.top() - rise; }, 3000))
            << card->geometry().top() << " from " << rest.top();
        // Hovering moves the card and nothing else: size and left edge stay as they were at rest.
        EXPECT_EQ(card->geometry().size(), rest.size());
        EXPECT_EQ(card->geometry().left(), rest.left());

        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(card, &leave);
        EXPECT_TRUE(QTest::qWaitFor([&] { return card->geometry() == rest; }, 3000));
    }

} // namespace
} // namespace velmo::test
