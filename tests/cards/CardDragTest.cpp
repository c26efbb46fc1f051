// Dragging a card: when a drag starts, the travelling picture (alone or a pile with its badge), its fade.
#include "CardSamples.h"
#include "cards/CardView.h"
#include "support/FakeScheduler.h"
#include "support/ThemeFixture.h"
#include "theme/Colors.h"
#include "theme/ThemeClock.h"
#include "theme/ThemeFonts.h"

#include <QDrag>
#include <QFontMetricsF>
#include <QMimeData>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

// Puts a card on a fake clock and replaces its two drag hooks. `dragData` hands over the text and
// a completion, and `runDrag` takes the place of the real drag loop, so one call of
// `maybeStartDrag` goes through the whole drag and returns. What happened is left in `drags`,
// `carried` and `ended`.
class CardDrag : public ThemeFixture {
protected:
    void SetUp() override
    {
        ThemeFixture::SetUp();
        ThemeClock::set(&clock);
        card.resize(272, 292);
        card.content() = cardSamples().first().content;
        card.dragData = [this] { return carrying([this](QPoint, Qt::DropAction action) { ended.append(action); }); };
        card.runDrag = [this](QDrag* drag) {
            ++drags;
            carried = drag->mimeData()->text();
            // Runs while the card still counts as dragging, so a test can change and read the
            // state in mid-drag.
            if (duringDrag)
                duringDrag();
            return Qt::CopyAction;
        };
    }
    // The shelf's "hello", with the completion `end`.
    CardView::DragStart carrying(std::function<void(QPoint, Qt::DropAction)> end)
    {
        ++asked;
        auto data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("hello"));
        return { std::move(data), std::move(end) };
    }
    void TearDown() override
    {
        // The theme clock holds a pointer to the member `clock`, so it is let go before the
        // fixture and its members are destroyed.
        ThemeClock::set(nullptr);
        ThemeFixture::TearDown();
    }

    FakeScheduler clock;
    CardView card;
    int asked = 0, drags = 0;
    QString carried;
    QList<Qt::DropAction> ended;
    std::function<void()> duringDrag;
};

TEST_F(CardDrag, StartsOnlyBeyondFourPointsFromThePress)
{
    struct Case {
        const char* name;
        QSize size; // the card's frame; the distance counts in the card's own 272 × 292 space
        QPointF move;
        bool starts;
    };
    // The compact frame is scaled by 223 / 272, about 0.82, so a move is divided by that before it
    // is compared: 3.27 / 0.82 is 3.99 and stays below the limit, 3.4 / 0.82 is 4.15 and passes
    // it. Exactly 4 does not start a drag.
    const Case cases[] = {
        { "exactly 4 points", { 272, 292 }, { 4, 0 }, false },
        { "4.1 points", { 272, 292 }, { 4.1, 0 }, true },
        { "diagonal 3 by 3 (4.24)", { 272, 292 }, { 3, 3 }, true },
        { "compact card: 3.27 pixels are 3.99 points", { 223, 239 }, { 3.27, 0 }, false },
        { "compact card: 3.4 pixels are 4.15 points", { 223, 239 }, { 3.4, 0 }, true },
    };
    for (const Case& c : cases) {
        card.resize(c.size);
        // All cases share one fixture, so the count starts afresh for each.
        drags = 0;
        QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(100, 100));
        const bool started = card.maybeStartDrag(QPointF(100, 100) + c.move);
        EXPECT_EQ(started, c.starts) << c.name;
        EXPECT_EQ(drags, c.starts ? 1 : 0) << c.name;
        // A started drag forgets the press: the same move starts nothing more.
        EXPECT_EQ(card.mouseDownPoint().has_value(), !c.starts) << c.name;
        // A move that was too short leaves the press in place; the release ends it before the next
        // case presses again.
        QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(100, 100));
    }
}

TEST_F(CardDrag, NeedsAPressAndSomethingToCarry)
{
    EXPECT_FALSE(card.maybeStartDrag(QPointF(50, 50))) << "no press on this card";
    // An empty start carries no data, so the move is refused before `runDrag` is reached and
    // `drags` stays 0.
    card.dragData = [] { return CardView::DragStart {}; };
    QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(card.maybeStartDrag(QPointF(40, 40)));
    EXPECT_TRUE(card.pressed()) << "the card stays pressed until the mouse-up";
    EXPECT_EQ(drags, 0);
}

TEST_F(CardDrag, CarriesTheShelfsDataAndReportsTheEnd)
{
    QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(10, 10));
    QSize pixmap;
    QPoint hotSpot;
    // Takes the place of the fixture's hook, so `drags` is not counted here. The dragging state is
    // checked inside because it is over by the time `maybeStartDrag` returns.
    card.runDrag = [&](QDrag* drag) {
        EXPECT_TRUE(card.isDragging());
        EXPECT_FALSE(card.pressed());
        carried = drag->mimeData()->text();
        pixmap = drag->pixmap().size();
        hotSpot = drag->hotSpot();
        return Qt::CopyAction;
    };
    ASSERT_TRUE(card.maybeStartDrag(QPointF(30, 30)));
    EXPECT_EQ(carried, QStringLiteral("hello"));
    // The action that `runDrag` returned reaches the completion, exactly once.
    EXPECT_EQ(ended, QList<Qt::DropAction> { Qt::CopyAction });
    EXPECT_FALSE(card.isDragging());
    // One item: the card's own picture, held where the press was.
    EXPECT_EQ(pixmap, QSize(272, 292));
    // The press was at (10, 10) and the move at (30, 30): the picture hangs from the press point,
    // so it does not jump under the pointer.
    EXPECT_EQ(hotSpot, QPoint(10, 10));
}

TEST_F(CardDrag, TheEndIsReportedEvenWhenTheCardWentAwayDuringTheDrag)
{
    // On the heap, because the drag hook deletes it; the fixture's own `card` would be destroyed a
    // second time.
    auto* doomed = new CardView;
    doomed->resize(272, 292);
    QList<Qt::DropAction> ends;
    // The completion writes to a local list and not to the card, so it can still be called once
    // the card is gone.
    doomed->dragData = [&] { return carrying([&](QPoint, Qt::DropAction action) { ends.append(action); }); };
    doomed->runDrag = [&](QDrag*) {
        delete doomed; // the list was rebuilt meanwhile
        return Qt::CopyAction;
    };
    QTest::mousePress(doomed, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(doomed->maybeStartDrag(QPointF(30, 30)));
    EXPECT_EQ(ends, QList<Qt::DropAction> { Qt::CopyAction });
    EXPECT_EQ(clock.pendingCount(), 0u) << "nothing of the card is left to run";
}

TEST_F(CardDrag, PictureIsTheCardAloneOrAPileWithBackCardsAndABadge)
{
    const QImage alone = card.renderImage(1);
    const QColor fill = Colors::velmoCard().light;
    // Full alpha is 255; the limit of 200 tells a solid card from the translucent shadow around
    // it.
    const auto opaque = [](const QImage& image, QPointF at) { return qAlpha(image.pixel(at.toPoint())) > 200; };

    const auto one = card.dragImage(1);
    EXPECT_EQ(one.margin, 0);
    EXPECT_EQ(one.image.size(), alone.size());

    // Left of the card only the second card peeks out; right of it only the third.
    const QPointF leftPeek(26 - 5, 26 + 200), rightPeek(26 + 272 + 6, 26 + 200);
    struct Case {
        int count;
        bool second, third;
    };
    // The margin puts the front card at x 26 to 298, so the probes at x 21 and x 304 lie just
    // outside it. Two items show only the left one covered, three show both, and five look like
    // three here.
    for (const Case c : { Case { 2, true, false }, Case { 3, true, true }, Case { 5, true, true } }) {
        const auto pile = card.dragImage(c.count);
        EXPECT_EQ(pile.margin, 26) << c.count;
        EXPECT_EQ(pile.image.size(), QSize(272 + 52, 292 + 52)) << c.count;
        EXPECT_EQ(opaque(pile.image, leftPeek), c.second) << c.count;
        EXPECT_EQ(opaque(pile.image, rightPeek), c.third) << c.count;
        if (c.second) { // the card colour under the front card's soft shadow
            EXPECT_GT(QColor::fromRgba(pile.image.pixel(leftPeek.toPoint())).lightness(), fill.lightness() - 40)
                << c.count;
        }
        // The badge sits over the card's top right corner, blue.
        const QRectF badge = CardDragPicture::badgeRect(QRectF(26, 26, 272, 292), QSizeF(8, 16));
        // The badge is 28 wide and centred on the corner at x 298, so it begins at 284 and this
        // reads x 290, towards its left end, where the fill shows and not the count.
        const QColor middle(pile.image.pixel(QPoint(int(badge.left()) + 6, int(badge.center().y()))));
        EXPECT_EQ(middle.rgb(), Colors::velmoBlue().rgb()) << c.count;
    }
}

TEST_F(CardDrag, BadgeWidensOnlyForLongCounts)
{
    const QFontMetricsF metrics(ThemeFonts::system(13, QFont::Bold));
    const QRectF cardRect(26, 26, 272, 292);
    const QSizeF one(metrics.horizontalAdvance(QStringLiteral("5")), metrics.height());
    const QSizeF three(metrics.horizontalAdvance(QStringLiteral("120")), metrics.height());
    EXPECT_EQ(CardDragPicture::badgeRect(cardRect, one).width(), 28);
    // Long counts get 8 on either side of the text; the width of 28 is the least, so it gives way
    // once the text is wider than 12.
    EXPECT_DOUBLE_EQ(CardDragPicture::badgeRect(cardRect, three).width(), three.width() + 16);
    EXPECT_GT(three.width() + 16, 28);
    // Centred on the card's top edge, its middle over the corner.
    EXPECT_DOUBLE_EQ(CardDragPicture::badgeRect(cardRect, one).top(), 26 - 14);
}

TEST_F(CardDrag, PictureFadesOverDropTargetsAndReversesSmoothly)
{
    QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(10, 10));
    // The readings are collected during the drag, since the fade has no effect after it, and
    // compared once the drag has ended.
    QList<qreal> seen;
    duringDrag = [&] {
        card.setDragFaded(true);
        clock.advance(std::chrono::milliseconds(80));
        seen.append(card.dragAlpha()); // halfway to 0.12
        card.setDragFaded(false); // leaving again: back from here, no jump
        seen.append(card.dragAlpha());
        clock.advance(std::chrono::milliseconds(80));
        seen.append(card.dragAlpha());
        clock.advance(std::chrono::milliseconds(100));
        seen.append(card.dragAlpha());
    };
    ASSERT_TRUE(card.maybeStartDrag(QPointF(30, 30)));
    ASSERT_EQ(seen.size(), 4);
    // Half of the 160 ms fade has passed: 1 - 0.88 × 0.5 is 0.56, give or take 0.07.
    EXPECT_NEAR(seen[0], 1 - 0.88 * 80 / 160.0, 0.07);
    EXPECT_DOUBLE_EQ(seen[1], seen[0]);
    EXPECT_GT(seen[2], seen[1]);
    EXPECT_LT(seen[2], 1.0);
    // The way back has had 80 + 100 = 180 ms by now, longer than a whole fade, so the alpha is
    // exactly 1 again.
    EXPECT_DOUBLE_EQ(seen[3], 1.0);
    // After the end a late notice changes nothing, and no timer is left.
    card.setDragFaded(true);
    EXPECT_DOUBLE_EQ(card.dragAlpha(), 1.0);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(CardDrag, ReduceMotionJumpsWithoutATimer)
{
    m_desktop.setReduceMotion(true);
    QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(10, 10));
    duringDrag = [&] {
        // Something is already pending during a drag, so the fade is measured against this count
        // and not against zero.
        const std::size_t before = clock.pendingCount(); // the pointer watch's next frame
        card.setDragFaded(true);
        EXPECT_DOUBLE_EQ(card.dragAlpha(), CardView::fadedOpacity);
        EXPECT_EQ(clock.pendingCount(), before);
        card.setDragFaded(false);
        EXPECT_DOUBLE_EQ(card.dragAlpha(), 1.0);
    };
    ASSERT_TRUE(card.maybeStartDrag(QPointF(30, 30)));
}

} // namespace
