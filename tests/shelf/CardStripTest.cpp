#include "shelf/strip/CardStrip.h"

#include "StripTestSupport.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "shelf/strip/FreshPlate.h"
#include "support/FakeDesktopAppearance.h"
#include "theme/VelmoTheme.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo {
namespace {

    using namespace std::chrono_literals;
    using test::sendWheel;

    // A 1000 × 320 window whose scroll view holds a strip of 272 × 292 cards 28 px apart (one every 300 px),
    // shown offscreen.
    class CardStripTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            VelmoTheme::setDesktop(&desktop);
            window.resize(1000, 320);
            view = new ShelfScrollView(clock, &window);
            view->setGeometry(0, 0, 1000, 320);
            strip = new CardStrip(clock, view);
            strip->setItemSize({ 272, 292 });
            strip->setSpacing(28);
            strip->setInsets({});
            strip->hover().setPointerSource([this]() -> std::optional<QPoint> {
                if (!pointer)
                    return std::nullopt;
                return window.mapToGlobal(*pointer);
            });
            window.show();
        }
        void TearDown() override { VelmoTheme::setDesktop(nullptr); }

        void load(int count)
        {
            source.setCount(count);
            strip->setDataSource(&source);
        }
        QString shownId(int index) const
        {
            ClipCell* cell = strip->cellForIndex(index);
            return cell && cell->representedId() ? *cell->representedId() : QString();
        }
        int cardX(int index) const { return strip->cellForIndex(index)->card()->x(); }

        test::StallingClock clock;
        test::FakeDesktopAppearance desktop;
        QWidget window;
        ShelfScrollView* view = nullptr;
        CardStrip* strip = nullptr;
        test::ClipListSource source;
        std::optional<QPoint> pointer; // in window coordinates
    };

    TEST_F(CardStripTest, LayoutAlongEitherAxis)
    {
        load(5);
        struct Case {
            const char* name;
            bool vertical;
            QMarginsF insets;
            int index;
            std::optional<QRectF> frame;
        };
        const Case cases[] = {
            { "first card", false, {}, 0, QRectF(0, 0, 272, 292) },
            { "third card", false, {}, 2, QRectF(600, 0, 272, 292) },
            { "insets shift the run", false, { 20, 10, 30, 0 }, 1, QRectF(320, 10, 272, 292) },
            { "vertical strip", true, { 8, 40, 8, 0 }, 2, QRectF(8, 40 + 2 * (292 + 28), 272, 292) },
            { "past the end", false, {}, 5, std::nullopt },
            { "negative index", false, {}, -1, std::nullopt },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            strip->setVertical(c.vertical);
            strip->setInsets(c.insets);
            EXPECT_EQ(strip->metrics().frameForIndex(c.index), c.frame);
            if (c.frame) {
                EXPECT_EQ(strip->metrics().indexAt(c.frame->center()), c.index);
                EXPECT_EQ(strip->metrics().indexAt(c.frame->bottomRight() + QPointF(1, 1)), std::nullopt);
            }
        }
        strip->setVertical(false);
        strip->setInsets({ 20, 0, 30, 0 });
        EXPECT_EQ(strip->metrics().contentLength(), 20 + 5 * 272 + 4 * 28 + 30);
        EXPECT_EQ(strip->metrics().indexAt({ 20 + 272 + 10, 100 }), std::nullopt); // in the spacing
        EXPECT_EQ(strip->metrics().indexAt({ 5, 100 }), std::nullopt); // in the inset
    }

    TEST_F(CardStripTest, EmptyListHasNoCardsAndNoLayout)
    {
        load(0);
        EXPECT_EQ(strip->metrics().count, 0);
        EXPECT_TRUE(strip->visibleIndexes().isEmpty());
        EXPECT_EQ(strip->metrics().frameForIndex(0), std::nullopt);
        EXPECT_EQ(strip->metrics().indexAt({ 10, 10 }), std::nullopt);
        EXPECT_EQ(strip->scrollIntoView(0), std::nullopt);
        EXPECT_EQ(strip->cellForIndex(0), nullptr);
        EXPECT_EQ(view->maximumOffset(), 0);
        EXPECT_FALSE(sendWheel(view, { 0, -1 }));
        strip->reconfigureVisibleCells();
        strip->hover().sync();
        EXPECT_EQ(strip->cellCount(), 0);
    }

    TEST_F(CardStripTest, AHundredThousandItemsKeepOnlyTheVisibleCards)
    {
        load(100'000);
        const qreal length = 100'000 * 300.0 - 28;
        EXPECT_EQ(strip->metrics().contentLength(), length);
        EXPECT_GT(length, 16'777'215); // longer than any widget may be
        EXPECT_EQ(view->maximumOffset(), length - 1000);
        EXPECT_EQ(strip->visibleIndexes(), (QList<int> { 0, 1, 2, 3 }));
        const int cellsAtStart = strip->cellCount();
        EXPECT_LE(cellsAtStart, 5);

        view->scrollTo(view->maximumOffset());
        EXPECT_EQ(strip->visibleIndexes(), (QList<int> { 99'996, 99'997, 99'998, 99'999 }));
        EXPECT_EQ(shownId(99'999), "clip-99999");
        EXPECT_EQ(cardX(99'999), 1000 - 272); // the last card ends at the view's edge
        EXPECT_LE(strip->cellCount(), cellsAtStart + 4); // recycled, plus a few spare

        // Scrolling card by card through a stretch refills only the cards that come into view.
        view->scrollTo(50'000 * 300.0);
        const int before = source.configures;
        for (int step = 1; step <= 10; ++step)
            view->scrollTo(50'000 * 300.0 + step * 300.0);
        EXPECT_EQ(source.configures - before, 10);
        for (int i : strip->visibleIndexes())
            EXPECT_EQ(shownId(i), QStringLiteral("clip-%1").arg(i));
    }

    TEST_F(CardStripTest, ScrollIntoViewKeepsMarginsAndClamps)
    {
        load(40);
        struct Case {
            const char* name;
            qreal start;
            int index;
            qreal expected;
        };
        // Visible range 1000 ... 2000; cards span 300 i ... 300 i + 272.
        const Case cases[] = {
            { "card beyond the trailing edge", 1000, 7, 1386 }, // 2100 ... 2372
            { "card beyond the leading edge", 1000, 3, 886 }, // 900 ... 1172
            { "card already in view", 1000, 4, 1000 }, // 1200 ... 1472
            { "first card stops at 0", 5000, 0, 0 },
            { "last card stops at the end", 1000, 39, 40 * 300 - 28 - 1000 },
        };
        desktop.setReduceMotion(true);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            view->scrollTo(c.start);
            EXPECT_EQ(strip->scrollIntoView(c.index), c.expected);
            EXPECT_EQ(view->offset(), c.expected); // under Reduce Motion at once
        }
        EXPECT_EQ(strip->scrollIntoView(40), std::nullopt);
        EXPECT_EQ(strip->scrollIntoView(-1), std::nullopt);
    }

    TEST_F(CardStripTest, ScrollIntoViewAnimatesAndEndsAWheelGlide)
    {
        load(40);
        view->scrollTo(1000);
        sendWheel(view, { 0, -1 });
        ASSERT_TRUE(view->glide());
        EXPECT_EQ(strip->scrollIntoView(7), 1386);
        EXPECT_FALSE(view->glide());
        EXPECT_TRUE(view->isAnimating());
        EXPECT_EQ(view->offset(), 1000);
        // A second request during the animation measures from where the strip is heading.
        EXPECT_EQ(strip->scrollIntoView(8), 1686);
        // A preview opened now points at where the card will be once the strip stops.
        EXPECT_EQ(
            strip->globalFrameForIndex(8, 1686), QRect(window.mapToGlobal(QPoint(2400 - 1686, 0)), QSize(272, 292)));
        EXPECT_EQ(strip->globalFrameForIndex(40), std::nullopt);
        clock.advance(140ms);
        EXPECT_GT(view->offset(), 1000);
        EXPECT_LT(view->offset(), 1686);
        clock.advance(200ms);
        EXPECT_EQ(view->offset(), 1686);
        EXPECT_FALSE(view->tickerRunning());
    }

    TEST_F(CardStripTest, SideShelfKeepsRoomForTheHeaderAbove)
    {
        window.resize(320, 1000);
        view->setGeometry(0, 0, 320, 1000);
        view->setVertical(true); // the strip follows its view's axis
        ASSERT_TRUE(strip->metrics().vertical);
        load(40);
        desktop.setReduceMotion(true);
        view->scrollTo(3000);
        // Cards come every 320 px. Card 5 spans 1600 ... 1892, above the visible range: it ends up 128 px
        // below the top.
        EXPECT_EQ(strip->scrollIntoView(5), 1600 - 128);
        EXPECT_EQ(strip->cellForIndex(5)->card()->y(), 128);
        // Card 10 spans 3200 ... 3492, below the visible range 1472 ... 2472: 14 px above the bottom.
        EXPECT_EQ(strip->scrollIntoView(10), 3492 + 14 - 1000);
        EXPECT_EQ(strip->cellForIndex(10)->card()->geometry().bottom() + 1, 1000 - 14);
    }

    TEST_F(CardStripTest, AsksForMoreItemsNearItsEnd)
    {
        // 26 cards and a 228 px trailing inset make an 8000 px strip.
        strip->setInsets({ 0, 0, 228, 0 });
        load(26);
        ASSERT_EQ(strip->metrics().contentLength(), 8000);
        QSignalSpy nearEnd(strip, &CardStrip::nearEnd);
        view->scrollTo(6199); // far edge 7199
        EXPECT_FALSE(strip->isNearEnd());
        EXPECT_EQ(nearEnd.count(), 0);
        view->scrollTo(6200); // far edge 7200
        EXPECT_TRUE(strip->isNearEnd());
        EXPECT_EQ(nearEnd.count(), 1);
        sendWheel(view, {}, { 0, -5 });
        EXPECT_EQ(nearEnd.count(), 2); // and on every further step
        strip->reloadData();
        EXPECT_EQ(nearEnd.count(), 3); // and after a reload
    }

    TEST_F(CardStripTest, HoverFollowsARestingPointerAndSettlesAfterTheLastStep)
    {
        load(20);
        pointer = QPoint(450, 150); // over card 1
        strip->hover().sync();
        CardView* first = strip->cellForIndex(1)->card();
        ASSERT_TRUE(first->hovered());
        first->setPressed(true);
        QList<bool> heard;
        QObject::connect(first, &CardView::hoverChanged, first, [&](bool on) { heard.append(on); });

        for (int i = 0; i < 3; ++i) // the strip scrolls 300 px under the resting pointer
            sendWheel(view, {}, { 0, -100 });
        ASSERT_EQ(view->offset(), 300);
        CardView* under = strip->cellForIndex(2)->card();
        EXPECT_TRUE(under->hovered());
        EXPECT_FALSE(first->hovered());
        EXPECT_FALSE(first->pressed());
        EXPECT_EQ(heard, QList<bool> { false });
        EXPECT_TRUE(strip->hover().settlePending());

        // One check follows 0.15 s after the last step: a pointer that moved meanwhile without any event
        // (as when tracking is off during scrolling) is caught up then, not before.
        pointer = QPoint(760, 150); // over card 3
        clock.advance(149ms);
        EXPECT_TRUE(under->hovered());
        clock.advance(1ms);
        EXPECT_FALSE(under->hovered());
        EXPECT_TRUE(strip->cellForIndex(3)->card()->hovered());
        EXPECT_FALSE(strip->hover().settlePending());

        // The pointer off the window: nothing is hovered.
        pointer = QPoint(-50, -50);
        strip->hover().sync();
        for (int i : strip->visibleIndexes())
            EXPECT_FALSE(strip->cellForIndex(i)->card()->hovered());
    }

    TEST_F(CardStripTest, HiddenStripLeavesHoverAlone)
    {
        load(5);
        pointer = QPoint(100, 100);
        window.hide();
        strip->hover().sync();
        window.show();
        EXPECT_FALSE(strip->cellForIndex(0)->card()->hovered());
        EXPECT_EQ(strip->scrollIntoView(2), 0); // geometry still answers
    }

    TEST(StripBatchTest, OldToNewMapsUnnamedItemsInOrder)
    {
        struct Case {
            const char* name;
            StripBatch batch;
            int oldCount;
            int newCount;
            std::optional<std::vector<int>> map;
        };
        const Case cases[] = {
            { "nothing", {}, 3, 3, std::vector<int> { 0, 1, 2 } },
            { "insert at front", { {}, { 0 }, {} }, 3, 4, std::vector<int> { 1, 2, 3 } },
            { "delete in the middle", { { 1 }, {}, {} }, 3, 2, std::vector<int> { 0, -1, 1 } },
            { "move last to front", { {}, {}, { { 2, 0 } } }, 3, 3, std::vector<int> { 1, 2, 0 } },
            { "delete and insert", { { 0, 2 }, { 0 }, {} }, 3, 2, std::vector<int> { -1, 1, -1 } },
            { "from empty", { {}, { 0, 1 }, {} }, 0, 2, std::vector<int> {} },
            { "to empty", { { 0, 1 }, {}, {} }, 2, 0, std::vector<int> { -1, -1 } },
            { "counts do not add up", { {}, { 0 }, {} }, 3, 3, std::nullopt },
            { "delete out of range", { { 5 }, {}, {} }, 3, 2, std::nullopt },
            { "insert named twice", { {}, { 1, 1 }, {} }, 1, 3, std::nullopt },
            { "move from a deleted item", { { 0 }, {}, { { 0, 1 } } }, 2, 1, std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(c.batch.oldToNew(c.oldCount, c.newCount), c.map) << c.name;
    }

    TEST_F(CardStripTest, BatchSlidesCardsToTheirNewPlaces)
    {
        load(10);
        ClipCell* firstCell = strip->cellForIndex(0);
        QSignalSpy finished(strip, &CardStrip::batchFinished);
        source.ids.prepend(100); // a new item at the front
        strip->performBatchUpdates({ {}, { 0 }, {} });
        EXPECT_TRUE(strip->isAnimatingBatch());
        EXPECT_EQ(strip->metrics().count, 11);
        clock.advance(100ms);
        const int midway = firstCell->card()->x();
        EXPECT_GT(midway, 0);
        EXPECT_LT(midway, 300);
        EXPECT_EQ(finished.count(), 0);
        clock.advance(250ms);
        EXPECT_FALSE(strip->isAnimatingBatch());
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(strip->cellForIndex(1), firstCell); // the card kept its cell
        EXPECT_EQ(firstCell->card()->x(), 300);
        EXPECT_EQ(shownId(0), "clip-100");
        EXPECT_TRUE(strip->cellForIndex(0)->card()->isVisible());
        for (int i : strip->visibleIndexes())
            EXPECT_EQ(strip->cellForIndex(i)->card()->x(), 300 * i);

        // A delete and a move: the item at 2 goes, the last visible one moves to the front.
        ClipCell* third = strip->cellForIndex(3);
        // Old list 100, 0, 1, 2, 3 ...: sample 1 goes, sample 2 moves to the front.
        source.ids = { 2, 100, 0, 3, 4, 5, 6, 7, 8, 9 };
        strip->performBatchUpdates({ { 2 }, {}, { { 3, 0 } } });
        clock.advance(400ms);
        EXPECT_EQ(strip->metrics().count, 10);
        EXPECT_EQ(strip->cellForIndex(0), third);
        EXPECT_EQ(shownId(0), "clip-2");
        EXPECT_EQ(shownId(1), "clip-100");
        EXPECT_EQ(shownId(2), "clip-0");
        EXPECT_EQ(finished.count(), 2);
    }

    TEST_F(CardStripTest, BatchUnderReduceMotionOrWhileHiddenAppliesAtOnce)
    {
        for (bool hidden : { false, true }) {
            SCOPED_TRACE(hidden ? "hidden" : "reduce motion");
            desktop.setReduceMotion(!hidden);
            load(10);
            if (hidden)
                window.hide();
            QSignalSpy completions(strip, &CardStrip::batchFinished);
            source.ids.prepend(100);
            strip->performBatchUpdates({ {}, { 0 }, {} });
            EXPECT_FALSE(strip->isAnimatingBatch());
            EXPECT_EQ(completions.count(), 1);
            EXPECT_EQ(shownId(0), "clip-100");
            EXPECT_EQ(cardX(1), 300);
            window.show();
        }
    }

    TEST_F(CardStripTest, BatchThatDoesNotFitTheListReloads)
    {
        load(10);
        QSignalSpy completions(strip, &CardStrip::batchFinished);
        source.ids.append(50);
        strip->performBatchUpdates({ {}, { 3, 4 }, {} }); // two inserts for one item
        EXPECT_EQ(completions.count(), 1);
        EXPECT_EQ(strip->metrics().count, 11);
        EXPECT_FALSE(strip->isAnimatingBatch());
        for (int i : strip->visibleIndexes())
            EXPECT_EQ(shownId(i), QStringLiteral("clip-%1").arg(source.ids.at(i)));
    }

    TEST_F(CardStripTest, ScrollingDuringABatchFinishesIt)
    {
        load(10);
        QSignalSpy completions(strip, &CardStrip::batchFinished);
        source.ids.prepend(100);
        strip->performBatchUpdates({ {}, { 0 }, {} });
        clock.advance(50ms);
        sendWheel(view, {}, { 0, -40 });
        EXPECT_FALSE(strip->isAnimatingBatch());
        EXPECT_EQ(completions.count(), 1);
        for (int i : strip->visibleIndexes())
            EXPECT_EQ(strip->cellForIndex(i)->card()->x(), 300 * i - 40);
    }

    TEST_F(CardStripTest, FreshPlateFollowsTheContentAndLetsClicksThrough)
    {
        load(10);
        auto* plate = new FreshPlate;
        QList<bool> hovers;
        QObject::connect(plate, &FreshPlate::hovered, plate, [&](bool on) { hovers.append(on); });
        const QRectF run
            = strip->metrics().frameForIndex(0)->united(*strip->metrics().frameForIndex(1)).adjusted(-6, -6, 6, 6);
        strip->pins().pin(plate, run, StripPins::Layer::BelowCards);
        plate->show();
        EXPECT_EQ(plate->geometry(), QRect(-6, -6, 584, 304));
        view->scrollTo(100);
        EXPECT_EQ(plate->geometry(), QRect(-106, -6, 584, 304));

        // A click on a card over the plate reaches the card.
        int clicks = 0;
        QObject::connect(strip->cellForIndex(1), &ClipCell::clicked, strip, [&](QMouseEvent*) { ++clicks; });
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(300, 100));
        EXPECT_EQ(clicks, 1);

        // The plate hears the pointer entering and leaving its area, cards on top included.
        plate->updatePointer(window.mapToGlobal(QPoint(300, 100)));
        plate->updatePointer(window.mapToGlobal(QPoint(900, 100)));
        EXPECT_EQ(hovers, (QList<bool> { true, false }));
        QTest::mouseMove(window.windowHandle(), QPoint(200, 100));
        EXPECT_TRUE(plate->pointerInside());
        plate->hide();
        EXPECT_FALSE(plate->pointerInside());
    }

} // namespace
} // namespace velmo
