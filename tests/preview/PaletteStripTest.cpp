/*
 * Checks how a strip of colour chips sizes itself, pages and scrolls, and how a single chip
 * answers the mouse and the keyboard. The strip tests fill it through set(), whose flag says
 * whether the scroll goes back to the start, and then read the outcome from the scroll view's
 * offset, the chips row and the two arrow buttons. Plain blocks of known width stand in for chips
 * where widths and offsets are worked out by hand; real ColorChips are used where clicks, focus
 * and the ring matter. With motion reduced, an offset can be read right after the call that
 * changed it.
 */
#include "preview/PaletteStrip.h"
#include "preview/ColorChip.h"
#include "preview/ImagePalette.h"
#include "preview/SidewaysScrollView.h"
#include "support/ThemeFixture.h"
#include "theme/VelmoButton.h"

#include <QGraphicsOpacityEffect>
#include <QTest>
#include <QWheelEvent>

namespace velmo::test {
namespace {

    // A stand-in chip of a given width.
    QWidget* stripBlock(int width)
    {
        auto* block = new QWidget;
        // A fixed size keeps a layout from stretching or squeezing the block, so the row's width
        // follows from the block widths and the gaps alone.
        block->setFixedSize(width, 26);
        return block;
    }

    // Reads how far an arrow is dimmed. With no effect set, graphicsEffect() is null, the cast
    // gives null too, and the arrow counts as fully opaque; so an expected 1.0 accepts both an
    // effect at 1.0 and no effect at all.
    qreal stripOpacity(QWidget* arrow)
    {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(arrow->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    }

    // Sends a wheel event straight to the widget. sendEvent() returns only after the event is
    // handled, so the caller can check the offset on the next line. Pixel and angle deltas are
    // passed apart because a mouse fills only the second, a trackpad both.
    void stripWheel(QWidget* target, QPoint pixel, QPoint angle)
    {
        QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), pixel, angle, Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &event);
    }

    // The base fixture is set up first, then motion is reduced. The tests read offsets straight
    // after page() or a click without waiting, which an animated scroll would break.
    class PaletteStripTest : public ThemeFixture {
    protected:
        void SetUp() override
        {
            ThemeFixture::SetUp();
            m_desktop.setReduceMotion(true); // pages land at once
        }
    };

    TEST_F(PaletteStripTest, WidthAndArrowsFollowTheRoom)
    {
        struct Case {
            const char* name;
            int chipsWidth;
            qreal maxWidth;
            int scrollWidth;
            bool arrows;
        };
        // Chips that fit get exactly their own width and no arrows. Otherwise the pair of arrows
        // takes 48 points of the room: 400 - 48 leaves 352. With a room of 40 that would be
        // negative, so the scroll view stops at 0 while the arrows stay. The row inside keeps the
        // full width of the chips in each case.
        const QList<Case> cases {
            { "380 points fit in 400", 380, 400, 380, false },
            { "exactly the room fits", 400, 400, 400, false },
            { "700 points scroll in 352", 700, 400, 352, true },
            { "below 48 points of room the view is empty", 100, 40, 0, true },
        };
        for (const Case& c : cases) {
            PaletteStrip strip;
            strip.setMaxWidth(c.maxWidth);
            strip.set({ stripBlock(c.chipsWidth) }, true);
            EXPECT_EQ(strip.scroll()->width(), c.scrollWidth) << c.name;
            EXPECT_EQ(!strip.backButton()->isHidden(), c.arrows) << c.name;
            EXPECT_EQ(!strip.forwardButton()->isHidden(), c.arrows) << c.name;
            EXPECT_EQ(strip.chipsRow()->width(), c.chipsWidth) << c.name;
            EXPECT_EQ(strip.chipsRow()->height(), 28) << c.name;
        }
    }

    // The bubble refills its strip while it is on screen (the palette arrives, a colour is picked): the new chips
    // take their width at once, as on a strip not yet shown.
    TEST_F(PaletteStripTest, ARefillOnScreenMeasuresTheNewChips)
    {
        PaletteStrip strip;
        strip.set({ stripBlock(60) }, true);
        strip.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
        // Two chips replace the one shown before: 90 + 110 plus one gap of 2 gives 202. The width
        // is read at once, with no event loop in between, so set() itself has to bring the layout
        // up to date.
        strip.set({ stripBlock(90), stripBlock(110) }, true);
        EXPECT_EQ(strip.chipsRow()->width(), 202) << "two chips 2 points apart";
        EXPECT_EQ(strip.scroll()->width(), 202);
        for (QWidget* chip : strip.chips())
            EXPECT_TRUE(chip->isVisible());
    }

    TEST_F(PaletteStripTest, PagingAndArrowStates)
    {
        PaletteStrip strip;
        strip.setMaxWidth(400);
        strip.set({ stripBlock(700) }, true);
        SidewaysScrollView* scroll = strip.scroll();
        // At offset 0 there is nothing to go back to: the back arrow is disabled and dimmed to
        // 0.3, but stays in place, since both arrows show as long as the chips overflow.
        EXPECT_FALSE(strip.backButton()->isEnabled());
        EXPECT_DOUBLE_EQ(stripOpacity(strip.backButton()), 0.3);
        EXPECT_TRUE(strip.forwardButton()->isEnabled());
        EXPECT_DOUBLE_EQ(stripOpacity(strip.forwardButton()), 1.0);

        strip.page(1);
        // A page is 0.8 of the visible width, 0.8 × 352 = 281.6, so some chips of the old page
        // stay in view. The offset keeps the fraction; the row's position is in whole points and
        // rounds to -282.
        EXPECT_NEAR(scroll->offset(), 281.6, 1e-9);
        EXPECT_TRUE(strip.backButton()->isEnabled());
        EXPECT_EQ(strip.chipsRow()->x(), -282);
        strip.page(1); // near the end: stops exactly there
        // The end lies at 700 - 352 = 348. A full second page would reach 563.2, so it is cut to
        // 348, and reaching the end disables the forward arrow.
        EXPECT_DOUBLE_EQ(scroll->offset(), 348);
        EXPECT_FALSE(strip.forwardButton()->isEnabled());
        strip.page(-1);
        EXPECT_NEAR(scroll->offset(), 348 - 281.6, 1e-9);
        // Only 66.4 points are left here, less than a page, so the offset stops at 0 and doesn't
        // go negative.
        strip.page(-1);
        EXPECT_DOUBLE_EQ(scroll->offset(), 0);

        // The arrows page too.
        strip.forwardButton()->click();
        EXPECT_NEAR(scroll->offset(), 281.6, 1e-9);

        // Refilled without going back to the start: the offset stays, but never beyond the new end.
        strip.set({ stripBlock(700) }, false);
        EXPECT_NEAR(scroll->offset(), 281.6, 1e-9);
        strip.set({ stripBlock(500) }, false);
        // The shorter row ends at 500 - 352 = 148, so the old offset of 281.6 is pulled back to
        // 148.
        EXPECT_DOUBLE_EQ(scroll->offset(), 148);
        strip.set({ stripBlock(700) }, true);
        EXPECT_DOUBLE_EQ(scroll->offset(), 0);
    }

    TEST_F(PaletteStripTest, WheelScrollsSideways)
    {
        PaletteStrip strip;
        strip.set({ stripBlock(700) }, true);
        SidewaysScrollView* scroll = strip.scroll();
        struct Step {
            const char* name;
            QPoint pixel, angle;
            qreal offset;
        };
        // A mouse line is 14 points, a negative delta moves towards the end; a trackpad scrolls point for point;
        // a horizontal swipe scrolls as it comes.
        const QList<Step> steps {
            { "one line down", {}, { 0, -120 }, 14 },
            { "three lines down", {}, { 0, -360 }, 56 },
            { "trackpad 10 points", { 0, -10 }, { 0, -30 }, 66 },
            { "one line up", {}, { 0, 120 }, 52 },
            { "horizontal swipe", { -20, 0 }, { -60, 0 }, 72 },
            { "far up stops at the start", {}, { 0, 12000 }, 0 },
            { "far down stops at the end", {}, { 0, -120000 }, 348 },
        };
        for (const Step& s : steps) {
            stripWheel(scroll, s.pixel, s.angle);
            EXPECT_DOUBLE_EQ(scroll->offset(), s.offset) << s.name;
        }
        EXPECT_FALSE(strip.forwardButton()->isEnabled());
    }

    TEST_F(PaletteStripTest, ChipsClickOnlyWhenReleasedOnThem)
    {
        struct Case {
            quint32 value;
            bool picked;
            QString tip;
        };
        // The small value checks that hex() pads to six digits, and the picked chip that its tip
        // changes while its accessible name still gives the colour.
        for (const Case& c : { Case { 0x00000F, false, "Copy #00000F" },
                 Case { 0xABCDEF, true, "Picked with the eyedropper · click to copy" } }) {
            ColorChip chip(c.value, c.picked);
            EXPECT_EQ(chip.toolTip(), c.tip);
            EXPECT_EQ(chip.accessibleName(), "Copy colour " + ImagePalette::hex(c.value));
            EXPECT_EQ(chip.height(), 26);
        }
        ColorChip chip(0x123456, false);
        chip.resize(chip.sizeHint());
        int presses = 0;
        QObject::connect(&chip, &ColorChip::pressed, &chip, [&] { ++presses; });
        QTest::mousePress(&chip, Qt::LeftButton, {}, QPoint(10, 10));
        // The release lands 20 points beyond the right edge. Qt still delivers it to the chip that
        // took the press, so the chip has to check the position itself.
        QTest::mouseRelease(&chip, Qt::LeftButton, {}, QPoint(chip.width() + 20, 10));
        EXPECT_EQ(presses, 0) << "released outside";
        QTest::mousePress(&chip, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(&chip, Qt::LeftButton, {}, QPoint(12, 11));
        EXPECT_EQ(presses, 1);
    }

    // Chips reached by the keyboard wear the focus ring and come into view: Tab walks along a strip wider than its
    // room, and each chip with the keyboard is whole inside the visible part.
    TEST_F(PaletteStripTest, ChipsWithTheKeyboardShowTheRingAndScrollIntoView)
    {
        QWidget window;
        window.resize(400, 60);
        auto* strip = new PaletteStrip(&window);
        // Less the 48 points for the arrows, this leaves 212 for seven chips. The assertion
        // further down makes sure they really overflow; otherwise nothing would have to scroll.
        strip->setMaxWidth(260);
        QList<QWidget*> chips;
        for (quint32 value : { 0xff0000u, 0x00ff00u, 0x0000ffu, 0xffff00u, 0x00ffffu, 0xff00ffu, 0x808080u })
            chips.append(new ColorChip(value, false));
        strip->set(chips, true);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_GT(strip->chipsRow()->width(), strip->scroll()->width());
        auto* first = static_cast<ColorChip*>(chips.first());
        // Taken before the chip gets the focus, as the picture to compare the ring against.
        const QImage plain = first->grab().toImage();
        first->setFocus(Qt::TabFocusReason);
        EXPECT_NE(first->grab().toImage(), plain) << "the ring shows";
        // Starts at 1 because the first chip was given the focus by hand. Each Tab must land on
        // the next chip in the order given to set().
        for (int i = 1; i < chips.size(); ++i) {
            SCOPED_TRACE(i);
            QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
            ASSERT_EQ(window.focusWidget(), chips[i]);
            // The chip's rectangle in the scroll view's own coordinates, so the offset is already
            // counted in. QRect::right() is the last column inside, hence the comparison with the
            // width less 1.
            const QRect shown(chips[i]->mapTo(strip->scroll(), QPoint(0, 0)), chips[i]->size());
            EXPECT_GE(shown.left(), 0);
            EXPECT_LE(shown.right(), strip->scroll()->width() - 1);
        }
        EXPECT_GT(strip->scroll()->offset(), 0);
        // Back to the first: the strip scrolls back.
        chips.first()->setFocus(Qt::BacktabFocusReason);
        EXPECT_EQ(strip->scroll()->offset(), 0);
    }

} // namespace
} // namespace velmo::test
