/*
 * Checks when the bubble is visible, closing or gone, and where it stands, through sequences of
 * show(), follow() and close(). Closing with animation ends on the fixture's scheduler, so the
 * tests move time on with scheduler.advance() and can interrupt a close halfway. The window's
 * opacity runs on the real clock instead and has to be waited for. Throughout, clip() holds a
 * value for as long as the bubble is visible, closing included.
 */
#include "PreviewFixture.h"
#include "preview/BubblePanel.h"
#include "preview/BubbleShape.h"

#include <QRandomGenerator>

namespace velmo::test {

using PreviewBubbleLifecycleTest = PreviewFixture;

TEST_F(PreviewBubbleLifecycleTest, OpensBesideTheCardAboveABottomShelf)
{
    const Clip clip = stored(QStringLiteral("hello there"));
    bubble->show(clip, anchor(), shelf.get());
    ASSERT_TRUE(bubble->isVisible());
    EXPECT_EQ(bubble->clip()->id, clip.id);
    EXPECT_EQ(bubble->side(), CaretSide::bottom);
    const QRect frame = bubble->panel()->geometry();
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so 1 is added to get
    // the edge. A frame with top 100 and height 218 has bottom() 317 and its edge at 318, which
    // puts the shelf at 324.
    EXPECT_EQ(frame.bottom() + 1, shelf->geometry().top() - 6); // 6 points above the shelf
    EXPECT_EQ(frame.height(), 218);
    EXPECT_EQ(bubble->panel()->parentWidget(), shelf.get()); // transient for the shelf while shown
    EXPECT_FALSE(bubble->isActive()); // shown without taking the focus
    // The caret points at the card's middle.
    EXPECT_EQ(bubble->panel()->mapToGlobal(bubble->shape()->tip().toPoint()).x(), anchor().center().x() + 1);
}

// With motion, the second close starts 100 ms after the first. At 160 ms the first would have
// ended but the second is only 60 ms old, so the bubble must still be there; at 260 ms the second
// is over as well. A finish left over from the first close would hide the bubble too early.
TEST_F(PreviewBubbleLifecycleTest, CloseShowCloseHidesOnlyOnTheSecondFinish)
{
    const Clip clip = stored(QStringLiteral("alpha"));
    for (const bool reduce : { false, true }) {
        SCOPED_TRACE(reduce ? "Reduce Motion on" : "Reduce Motion off");
        m_desktop.setReduceMotion(reduce);
        bubble->show(clip, anchor(), shelf.get());
        ASSERT_TRUE(bubble->isVisible());
        bubble->close(true);
        if (reduce) {
            // At once, and the item is gone before close() returns.
            EXPECT_FALSE(bubble->isVisible());
            EXPECT_FALSE(bubble->clip());
            EXPECT_FALSE(bubble->isClosing());
            continue;
        }
        EXPECT_TRUE(bubble->isClosing());
        EXPECT_TRUE(bubble->isVisible());
        scheduler.advance(std::chrono::milliseconds(100));
        bubble->show(clip, anchor(), shelf.get());
        EXPECT_FALSE(bubble->isClosing());
        bubble->close(true);
        bubble->close(true); // ignored while closing
        scheduler.advance(std::chrono::milliseconds(60)); // the first close's end: void
        EXPECT_TRUE(bubble->isVisible());
        EXPECT_TRUE(bubble->isClosing());
        EXPECT_TRUE(bubble->clip());
        scheduler.advance(std::chrono::milliseconds(100)); // the second close's end
        EXPECT_FALSE(bubble->isVisible());
        EXPECT_FALSE(bubble->isClosing());
        EXPECT_FALSE(bubble->clip());
    }
}

TEST_F(PreviewBubbleLifecycleTest, ShowDuringACloseNeverEndsHidden)
{
    const Clip a = stored(QStringLiteral("alpha"));
    const Clip b = stored(QStringLiteral("beta"));
    bubble->show(a, anchor(), shelf.get());
    bubble->close(true);
    // Far enough into the close for the fade to be under way, but before its end.
    scheduler.advance(std::chrono::milliseconds(150));
    bubble->show(b, anchor(400), shelf.get());
    // Much longer than a close takes, so a finish left over from it would have fired and hidden
    // the new item.
    scheduler.advance(std::chrono::seconds(5));
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_FALSE(bubble->isClosing());
    EXPECT_EQ(bubble->clip()->id, b.id);
    // The fade back in runs on the real clock from wherever the close had brought it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bubble->panel()->windowOpacity() == 1.0; }, 5000))
        << "the bubble ends opaque, not at " << bubble->panel()->windowOpacity();
}

TEST_F(PreviewBubbleLifecycleTest, FollowMovesAlongTheShelfAndIsIgnoredWhileClosing)
{
    const Clip clip = stored(QStringLiteral("alpha"));
    bubble->show(clip, anchor(300), shelf.get());
    const QRect before = bubble->panel()->geometry();
    bubble->follow(anchor(320));
    // The anchor moved from 300 to 320, so the window shifts by the same 20 points and keeps its
    // height above the shelf.
    EXPECT_EQ(bubble->panel()->geometry(), before.translated(20, 0));
    bubble->close(true);
    // The scheduler has not been advanced, so the close is still running; a follow that was obeyed
    // would move the window left.
    bubble->follow(anchor(100));
    EXPECT_EQ(bubble->panel()->geometry(), before.translated(20, 0));
}

TEST_F(PreviewBubbleLifecycleTest, RapidShowCloseAndFollowKeepTheStatesConsistent)
{
    QList<Clip> clips;
    for (int i = 0; i < 4; ++i)
        clips.append(stored(QStringLiteral("item %1").arg(i)));
    // The fixed seed lets a failure be repeated in the same build, and the step number in the
    // messages tells where it happened.
    QRandomGenerator random(42);
    for (int step = 0; step < 400; ++step) {
        // Two of the five values show an item, so the bubble is often open. The other calls also
        // arrive with nothing shown or in the middle of a close, and must then keep the rules
        // checked below.
        switch (random.bounded(5)) {
        case 0:
        case 1:
            bubble->show(clips[random.bounded(int(clips.size()))], anchor(50 + random.bounded(600)), shelf.get());
            break;
        case 2:
            bubble->close(random.bounded(2) == 0);
            break;
        case 3:
            bubble->follow(anchor(random.bounded(800)));
            break;
        default:
            // From 0 to 199 ms, so a running close is sometimes finished and sometimes left
            // halfway.
            scheduler.advance(std::chrono::milliseconds(random.bounded(200)));
            break;
        }
        // Visible exactly while an item is shown; closing only while visible.
        ASSERT_EQ(bubble->isVisible(), bubble->clip().has_value()) << step;
        ASSERT_TRUE(!bubble->isClosing() || bubble->isVisible()) << step;
    }
    settleBubble();
}

TEST_F(PreviewBubbleLifecycleTest, AnItemDeletedWhileItsBubbleIsOpenFailsItsSaveAndKeepsTheEdit)
{
    const Clip clip = stored(QStringLiteral("to be deleted"));
    bubble->show(clip, anchor(), shelf.get());
    settleBubble();
    // Removed behind the bubble's back. The settle() after it completes the removal before the
    // edit begins, so the save meets an item that is already gone.
    model->edits().remove({ clip });
    settle();
    // Editing can still start, because the full text was loaded before the item was removed.
    bubble->setEditing(true);
    ASSERT_TRUE(bubble->isEditing());
    bubble->textView()->setPlainText(QStringLiteral("new words"));
    bubble->commitEdit();
    settleBubble();
    // The store refused; the bubble stays in editing with the typed text and the model says why.
    EXPECT_TRUE(bubble->isEditing());
    EXPECT_EQ(bubble->textView()->toPlainText(), QStringLiteral("new words"));
    EXPECT_FALSE(model->line().message().isEmpty());
    EXPECT_FALSE(storedTexts().contains(QStringLiteral("new words")));
    bubble->copyCurrent(); // nothing to copy; no crash
    settleBubble();
    bubble->close(false);
    EXPECT_FALSE(bubble->isVisible());
}

TEST_F(PreviewBubbleLifecycleTest, WithoutACompositorTheWindowIsCutToTheOutline)
{
    // Set before show(), so that the bubble opens without compositing from the start.
    m_desktop.setCompositing(false);
    const Clip clip = stored(QStringLiteral("alpha"));
    bubble->show(clip, anchor(), shelf.get());
    const QRegion mask = bubble->panel()->mask();
    // An unset mask is an empty region, so this tells a window cut to shape from a plain
    // rectangle.
    ASSERT_FALSE(mask.isEmpty());
    EXPECT_TRUE(mask.contains(QPoint(bubble->panel()->width() / 2, bubble->panel()->height() / 2)));
    // The corner lies outside the outline and has to be cut away.
    EXPECT_FALSE(mask.contains(QPoint(1, 1)));
    // Opening and closing end at once: there is nothing to fade.
    bubble->close(true);
    EXPECT_FALSE(bubble->isVisible());
}

} // namespace velmo::test
