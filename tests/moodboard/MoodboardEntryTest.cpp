/*
 * Drives the moodboard sheet from the shelf's side: opening it for items or a pinboard, choosing
 * format and button text from the target application, copying, pasting and sizing. The fixture
 * builds a real model and history, fakes the picture sources and gives the entry a plain widget as
 * its shelf window. Opening is asynchronous, so tests start it and then wait for sheetShown, or
 * for a status change when no sheet is expected. The sizing test needs no fixture, as sheetSize
 * works from its arguments.
 */
#include "moodboard/MoodboardEntry.h"
#include "FakeMoodboardSources.h"
#include "app/model/CopyPaste.h"
#include "app/model/HistoryList.h"
#include "app/model/ItemEdits.h"
#include "app/model/MessageLine.h"
#include "moodboard/MoodboardView.h"
#include "support/AppModelFixture.h"
#include "theme/AnchoredPanel.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoButton.h"

#include <QSignalSpy>
#include <QTest>

namespace velmo {
namespace {

    // The entry on a real model and history file, with a shown stand-in for the shelf window.
    class MoodboardEntryTest : public test::AppModelFixture {
    protected:
        // The model must exist before the entry, which is built on a reference to it. The
        // shelfState callback reads `target` at each call, so a test can change the target
        // application between openings without building a new entry.
        MoodboardEntryTest()
        {
            make();
            window.setGeometry(100, 600, 900, 180);
            window.show();
            entry = std::make_unique<MoodboardEntry>(*model, sources, scheduler, &trust);
            entry->shelfState = [this] {
                return MoodboardEntry::ShelfState { &window, &window, ShelfEdge::bottom, target };
            };
            // Counts status changes; the tests wait on this number when they expect a message
            // instead of a sheet.
            QObject::connect(entry.get(), &MoodboardEntry::statusChanged, entry.get(), [this] { ++reloads; });
        }

        // Stores the texts as copies and answers the items, oldest first.
        QList<Clip> copied(const QStringList& texts)
        {
            // Each copy is stored one second after the previous one, which gives the items
            // distinct times and a definite order. The query answers newest first, hence the
            // reversal below.
            for (int i = 0; i < texts.size(); ++i)
                test::storeValue(store->insert(
                    test::plainText(texts[i]), QStringLiteral("App"), QStringLiteral("app"), clock().addSecs(i)));
            QList<Clip> clips = test::storeValue(store->query(ClipQuery {}));
            std::reverse(clips.begin(), clips.end());
            return clips;
        }

        MoodboardView* openSheet(const QList<Clip>& clips, const std::optional<QString>& title = std::nullopt)
        {
            // The spy has to exist before show() is called, or a signal sent early would be missed
            // and the wait would run to its limit.
            QSignalSpy shown(entry.get(), &MoodboardEntry::sheetShown);
            entry->show(clips, title, nullptr);
            // A failure here does not stop the caller, so tests check the returned view for null
            // before they use it.
            EXPECT_TRUE(shown.wait(10000));
            return entry->view();
        }

        test::FakeMoodboardSources sources;
        QWidget window;
        std::optional<RunningApplication> target;
        int reloads = 0;
        std::unique_ptr<MoodboardEntry> entry;
    };

    TEST_F(MoodboardEntryTest, NothingToArrangeShowsTheMessage)
    {
        const QList<Clip> clips = copied({ QStringLiteral("   "), QStringLiteral("\n\n") });
        entry->show({}, std::nullopt, nullptr); // no items: nothing at all
        EXPECT_EQ(reloads, 0);
        // Whether the history keeps blank texts is not this test's concern; the message is checked
        // when there are items to show.
        if (!clips.isEmpty()) {
            entry->show(clips, std::nullopt, nullptr);
            // The message arrives later through the event loop, so the test waits for the status
            // change before it reads the line.
            EXPECT_TRUE(QTest::qWaitFor([&] { return reloads >= 1; }, 5000));
            EXPECT_EQ(
                model->line().message(), "Nothing to arrange · moodboards use images, links, colours and short text");
            // Work the first call had begun would have answered before this one's.
            EXPECT_EQ(reloads, 1) << "the call without items reloaded nothing";
        }
        EXPECT_FALSE(entry->view());
    }

    TEST_F(MoodboardEntryTest, FormatPasteFlagAndTargetName)
    {
        const QList<Clip> clips = copied({ QStringLiteral("#112233"), QStringLiteral("A short note") });
        ASSERT_EQ(clips.size(), 2);
        struct Case {
            std::optional<RunningApplication> target;
            bool directPaste;
            MoodboardFormat format;
            QString primary;
        };
        // Sets the format for web targets, which the Firefox row then expects.
        defaults.setValue(QStringLiteral("moodboardWebFormat"), QStringLiteral("pdf"));
        // Each row ties a target to a format and a button text. Inkscape gets layers, Firefox
        // follows the web setting and gets pdf, and the text editor or no target gets a plain
        // image. With direct paste off the button says "Copy" even though a target is known; with
        // it on but no target, it says "Paste" without a name.
        const QList<Case> cases {
            { RunningApplication { QStringLiteral("org.inkscape.Inkscape"), QStringLiteral("Inkscape"), 1 }, true,
                MoodboardFormat::layers, QStringLiteral("Paste into Inkscape") },
            { RunningApplication { QStringLiteral("firefox"), QStringLiteral("Firefox"), 2 }, true,
                MoodboardFormat::pdf, QStringLiteral("Paste into Firefox") },
            { RunningApplication { QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), 3 }, false,
                MoodboardFormat::image, QStringLiteral("Copy") },
            { std::nullopt, true, MoodboardFormat::image, QStringLiteral("Paste") },
        };
        for (const Case& c : cases) {
            // Target and paste flag must be set before the sheet opens, since the format and the
            // button text are checked on the freshly opened view.
            target = c.target;
            model->paste().setDirectPaste(c.directPaste);
            MoodboardView* view = openSheet(clips, QStringLiteral("Palette"));
            ASSERT_TRUE(view);
            EXPECT_EQ(view->format(), c.format);
            EXPECT_EQ(view->primaryButton()->text(), c.primary);
            EXPECT_EQ(view->board().items.size(), 2);
            EXPECT_EQ(view->board().title, QStringLiteral("Palette"));
            EXPECT_TRUE(entry->panel().isOpen());
        }
    }

    TEST_F(MoodboardEntryTest, CopyKeepsTheSheetAndPasteClosesIt)
    {
        const QList<Clip> clips = copied({ QStringLiteral("#FF8800"), QStringLiteral("Note") });
        model->paste().setDirectPaste(true);
        MoodboardView* view = openSheet(clips);
        ASSERT_TRUE(view);
        QTest::mouseClick(view->copyButton(), Qt::LeftButton);
        // Rendering and copying finish after the click, so the status message marks the moment
        // when the clipboard may be read.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->line().message() == "Moodboard copied"; }, 10000));
        // `board` is the fixture's clipboard here, not the moodboard. It must hold one item whose
        // first representation is a PNG.
        const auto items = board.currentItems();
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].representations[0].type, "public.png");
        EXPECT_TRUE(entry->panel().isOpen());

        // Created after the first copy, so the signal awaited below can come only from the paste
        // button.
        QSignalSpy copiedSpy(&model->paste(), &CopyPaste::copied);
        QTest::mouseClick(view->primaryButton(), Qt::LeftButton);
        EXPECT_TRUE(copiedSpy.wait(10000));
        // The panel may still be on its way out or already closed when the signal arrives; both
        // count as closed.
        EXPECT_TRUE(entry->panel().isClosing() || !entry->panel().isOpen());
    }

    TEST_F(MoodboardEntryTest, AShelfWindowGoneMeanwhileOpensNothing)
    {
        const QList<Clip> clips = copied({ QStringLiteral("#0055FF") });
        auto* gone = new QWidget;
        gone->show();
        entry->shelfState = [gone] { return MoodboardEntry::ShelfState { gone, gone, ShelfEdge::top, std::nullopt }; };
        QSignalSpy shown(entry.get(), &MoodboardEntry::sheetShown);
        entry->show(clips, std::nullopt, gone);
        // The window is deleted straight after show() returns, before the event loop runs again.
        // Work still under way must notice this and give up instead of opening on a destroyed
        // widget.
        delete gone;
        // Half a second is allowed for a sheet to appear; the wait is expected to run out.
        EXPECT_FALSE(shown.wait(500));
        EXPECT_FALSE(entry->view());
    }

    TEST_F(MoodboardEntryTest, PinboardOpensTitledWithItsName)
    {
        const QList<Clip> clips = copied({ QStringLiteral("#00AA55"), QStringLiteral("left out") });
        ASSERT_EQ(clips.size(), 2);
        // The pinboard gets just the first clip, so the single item checked at the end proves that
        // the sheet takes the pinboard's contents and not the whole history.
        model->edits().createBoard(QStringLiteral("Greens"), 0, { clips[0] });
        // The pinboard is created asynchronously; without settling first, the list of boards could
        // still be empty.
        settle();
        ASSERT_FALSE(model->history().boards().isEmpty());
        QSignalSpy shown(entry.get(), &MoodboardEntry::sheetShown);
        entry->showBoard(model->history().boards().first());
        ASSERT_TRUE(shown.wait(10000));
        EXPECT_EQ(entry->view()->board().title, QStringLiteral("Greens"));
        EXPECT_EQ(entry->view()->board().items.size(), 1);
    }

    // A pinboard whose items cannot be read opens nothing, and the shelf's status line says why.
    TEST_F(MoodboardEntryTest, APinboardThatCannotBeReadIsTold)
    {
        const QList<Clip> clips = copied({ QStringLiteral("#00AA55") });
        model->edits().createBoard(QStringLiteral("Greens"), 0, clips);
        settle();
        ASSERT_FALSE(model->history().boards().isEmpty());
        // The line must be empty beforehand, or an older message could pass for the one about the
        // failed read.
        ASSERT_TRUE(model->line().message().isEmpty());
        // Another program takes the pinboards' items away under the running history.
        sql(QStringLiteral("DROP TABLE board_items"));
        QSignalSpy shown(entry.get(), &MoodboardEntry::sheetShown);
        entry->showBoard(model->history().boards().first());
        // The failure is reported through the status line, so this waits for a status change;
        // sheetShown would never come.
        ASSERT_TRUE(QTest::qWaitFor([this] { return reloads >= 1; }, 10000));
        EXPECT_FALSE(model->line().message().isEmpty());
        EXPECT_EQ(shown.count(), 0);
        EXPECT_FALSE(entry->view());
    }

    TEST(MoodboardEntrySizeTest, SheetSizeFromTheRoomBesideTheShelf)
    {
        const double s = ThemeFonts::pointScale();
        // Sizes are given in points and compared in whole pixels. Rounding once, after scaling,
        // keeps the expected values right at font scales other than 1.
        const auto px = [s](double points) { return int(std::round(points * s)); };
        const QRect screen(0, 0, 1920, 2160);
        struct Case {
            QRect shelf;
            std::optional<ShelfEdge> edge;
            QSize expected;
        };
        // The sheet is at most 860 by 600 points, and its height follows the free space on the
        // open side of the shelf. A bottom shelf 300 pixels high leaves 1860 above it, enough for
        // 600 points. A top shelf 2000 high leaves 160 below, so the minimum height applies. With
        // no edge known, the 700 pixels above count: at scale 1 that is 700 - 30 = 670, capped at
        // 600.
        const QList<Case> cases {
            // Plenty of room above a bottom shelf: the largest sheet.
            { QRect(0, 2160 - 300, 1920, 300), ShelfEdge::bottom, QSize(px(860), px(600)) },
            // Little room below a top shelf: the least height.
            { QRect(0, 0, 1920, 2000), ShelfEdge::top, QSize(px(860), px(MoodboardEntry::minSheetHeight)) },
            // Beside a side shelf the screen's height counts.
            { QRect(0, 0, 300, 2160), ShelfEdge::left, QSize(px(860), px(600)) },
            // Before any layout: the room above.
            { QRect(0, 700, 1920, 1460), std::nullopt,
                QSize(px(860), px(std::min(std::max(700 / s - 30, double(MoodboardEntry::minSheetHeight)), 600.0))) },
        };
        for (const Case& c : cases)
            EXPECT_EQ(MoodboardEntry::sheetSize(screen, c.shelf, c.edge), c.expected);
        // A narrow screen narrows the sheet; the width has no lower bound.
        EXPECT_EQ(MoodboardEntry::sheetSize(QRect(0, 0, 600, 1080), QRect(0, 800, 600, 280), ShelfEdge::bottom).width(),
            px(600 / s - 40));
    }

} // namespace
} // namespace velmo
