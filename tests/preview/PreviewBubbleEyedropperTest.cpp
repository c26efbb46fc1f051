// The eyedropper as the bubble hosts it: on a real history, with a picture item stored as PNG, the palette row
// beside the footer, the loupe over the picture view, picking and the notices in the subtitle.
#include "PreviewFixture.h"
#include "preview/BubbleEyedropper.h"
#include "preview/ColorChip.h"
#include "preview/EyedropperRow.h"
#include "preview/PaletteStrip.h"
#include "preview/PixelPicker.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QBuffer>

namespace velmo::test {
namespace {

    // 60 × 40: the left half 0x00000F, the right half 0xABCDEF.
    QImage bubbleEyedropperPicture()
    {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(QColor(0x00, 0x00, 0x0F));
        for (int y = 0; y < 40; ++y)
            for (int x = 30; x < 60; ++x)
                image.setPixel(x, y, qRgb(0xAB, 0xCD, 0xEF));
        return image;
    }

    ClipboardPayload bubbleEyedropperPayload()
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        bubbleEyedropperPicture().save(&buffer, "PNG");
        return ClipboardPayload({ { Representation { QStringLiteral("public.png"), png } } });
    }

    class PreviewBubbleEyedropperTest : public PreviewFixture {
    protected:
        void SetUp() override
        {
            PreviewFixture::SetUp();
            // The bubble's picture view shows a small copy at first; the loupe gets the full picture from the
            // history once the eyedropper is on.
            PreviewBubble::Services services { *model, scheduler };
            services.beep = [this] { ++beeps; };
            services.previewImage = [](const Clip&) {
                return QtFuture::makeReadyFuture(std::optional<QImage>(bubbleEyedropperPicture().scaled(30, 20)));
            };
            bubble = std::make_unique<PreviewBubble>(services);
            picture = storedPayload(bubbleEyedropperPayload());
            ASSERT_EQ(picture.kind, ClipKind::image);
        }

        EyedropperRow* row() const
        {
            return bubble->pictureTools() && bubble->pictureTools()->count() > 0
                ? qobject_cast<EyedropperRow*>(bubble->pictureTools()->itemAt(0)->widget())
                : nullptr;
        }

        QList<std::pair<quint32, bool>> chips() const
        {
            QList<std::pair<quint32, bool>> shown;
            if (EyedropperRow* r = row())
                for (QWidget* w : r->strip()->chips())
                    if (auto* chip = qobject_cast<ColorChip*>(w))
                        shown.append({ chip->value(), chip->picked() });
            return shown;
        }

        // Waits (bounded) for the palette worked out in the background.
        void waitForChips(int count)
        {
            QDeadlineTimer deadline(10000);
            while (chips().size() < count && !deadline.hasExpired()) {
                settleBubble();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
        }

        QString subtitle() const { return bubble->subtitleLabel() ? bubble->subtitleLabel()->text() : QString(); }

        Clip picture;
    };

    TEST_F(PreviewBubbleEyedropperTest, APictureGetsThePaletteRowAndAHiddenLoupe)
    {
        bubble->show(picture, anchor(), shelf.get());
        ASSERT_TRUE(row());
        EXPECT_EQ(row()->dropperButton()->toolTip(), "Eyedropper: take a colour from the picture");
        PixelPicker* picker = bubble->eyedropper().picker();
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->parentWidget(), bubble->previewImageView());
        EXPECT_TRUE(picker->isHidden());
        waitForChips(2);
        EXPECT_EQ(chips(), (QList<std::pair<quint32, bool>> { { 0x00000F, false }, { 0xABCDEF, false } }))
            << "the picture's dominant colours, none picked";
        EXPECT_FALSE(bubble->footer()->isHidden()) << "the footer keeps its place beside a strip with room";
        // The row is placed anew as its strip fills: every chip is shown inside the bubble.
        for (QWidget* chip : row()->strip()->chips()) {
            EXPECT_TRUE(chip->isVisibleTo(bubble->content()));
            const QRect inContent(chip->mapTo(bubble->content(), QPoint(0, 0)), chip->size());
            EXPECT_TRUE(bubble->content()->rect().contains(inContent))
                << inContent.x() << "," << inContent.y() << " " << inContent.width() << "×" << inContent.height();
        }
        EXPECT_GE(row()->strip()->maxWidth(), 264);

        // A text item has no row and no eyedropper to turn on.
        bubble->show(stored(QStringLiteral("plain words")), anchor(), shelf.get());
        EXPECT_FALSE(row());
        bubble->setPicking(true);
        EXPECT_FALSE(bubble->isPicking());
    }

    // A tall picture makes the narrowest bubble (420 points): with the footer beside it the strip would get under
    // 264 points, so the footer gives way and the strip may use the whole row.
    TEST_F(PreviewBubbleEyedropperTest, ANarrowBubbleGivesTheFooterWayToTheStrip)
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        bubbleEyedropperPicture().scaled(60, 400).save(&buffer, "PNG");
        const Clip tall = storedPayload(ClipboardPayload({ { Representation { QStringLiteral("public.png"), png } } }));
        ASSERT_EQ(tall.kind, ClipKind::image);
        bubble->show(tall, anchor(), shelf.get());
        ASSERT_TRUE(row());
        EXPECT_EQ(bubble->content()->width(), 420);
        EXPECT_TRUE(bubble->footer()->isHidden());
        EXPECT_EQ(row()->strip()->maxWidth(), 420 - 24 - 34);

        // A wide one keeps its footer.
        bubble->show(picture, anchor(), shelf.get());
        EXPECT_FALSE(bubble->footer()->isHidden());
    }

    TEST_F(PreviewBubbleEyedropperTest, PickingCopiesKeepsAndSaysSoUntilTheHintReturns)
    {
        bubble->show(picture, anchor(), shelf.get());
        settleBubble(); // the picture view shows its picture
        ASSERT_TRUE(row());
        const QString resting = bubble->subtitleText();
        row()->dropperButton()->click();
        ASSERT_TRUE(bubble->isPicking());
        PixelPicker* picker = bubble->eyedropper().picker();
        EXPECT_TRUE(picker->isVisible());
        EXPECT_TRUE(row()->dropperButton()->isSelected());
        EXPECT_EQ(subtitle(), BubbleEyedropper::pickingHint());
        EXPECT_EQ(picker->image().size(), QSize(30, 20)) << "the picture shown works at once";
        settleBubble();
        EXPECT_EQ(picker->image().size(), QSize(60, 40)) << "the full picture from the history replaces it";

        // The shelf's Return: the pixel under the pointer, here the left half's colour.
        picker->pointAt(picker->imageRect().center() - QPointF(picker->imageRect().width() / 4, 0));
        bubble->pickAtPointer();
        EXPECT_EQ(clipboardText(), "#00000F");
        settleBubble();
        EXPECT_EQ(subtitle(), "Picked #00000F · saved to the shelf");
        ASSERT_FALSE(chips().isEmpty());
        EXPECT_EQ(chips().first(), std::make_pair(quint32(0x00000F), true));
        bool kept = false;
        for (const Clip& clip : model->history().clips())
            kept = kept || (clip.preview == "#00000F" && clip.source == "Velmo Colours");
        EXPECT_TRUE(kept);

        // Two seconds on, the notice gives way to the hint, since the eyedropper is still on.
        scheduler.advance(PreviewBubble::noticeDuration);
        EXPECT_EQ(subtitle(), BubbleEyedropper::pickingHint());

        // The shelf's arrows nudge the loupe; its Escape turns the eyedropper off.
        bubble->nudgePicker(1, 0);
        EXPECT_EQ(picker->nudge(), QPoint(1, 0));
        bubble->setPicking(false);
        EXPECT_FALSE(bubble->isPicking());
        EXPECT_TRUE(picker->isHidden());
        EXPECT_FALSE(row()->dropperButton()->isSelected());
        EXPECT_EQ(subtitle(), resting);
    }

    TEST_F(PreviewBubbleEyedropperTest, AChipIsAButtonToAssistiveTechnology)
    {
        bubble->show(picture, anchor(), shelf.get());
        waitForChips(2);
        QList<QWidget*> shown = row()->strip()->chips();
        ASSERT_EQ(shown.size(), 2);
        QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(shown.at(1));
        ASSERT_TRUE(chip);
        EXPECT_EQ(chip->role(), QAccessible::Button);
        EXPECT_EQ(chip->text(QAccessible::Name), "Copy colour #ABCDEF");
        QAccessibleActionInterface* actions = chip->actionInterface();
        ASSERT_TRUE(actions);
        EXPECT_EQ(actions->actionNames(), QStringList { QAccessibleActionInterface::pressAction() });
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(clipboardText(), "#ABCDEF");
        settleBubble();
        EXPECT_EQ(subtitle(), "Copied #ABCDEF · saved to the shelf");
        EXPECT_EQ(chips().first(), std::make_pair(quint32(0x00000F), false)) << "a chip's copy marks nothing picked";
    }

    TEST_F(PreviewBubbleEyedropperTest, AnotherItemOrACloseTurnsItOffAndPickedColoursStay)
    {
        bubble->show(picture, anchor(), shelf.get());
        bubble->setPicking(true);
        settleBubble();
        PixelPicker* picker = bubble->eyedropper().picker();
        picker->pointAt(picker->imageRect().center() + QPointF(picker->imageRect().width() / 4, 0));
        bubble->pickAtPointer();
        settleBubble();

        const Clip other = stored(QStringLiteral("other words"));
        bubble->show(other, anchor(), shelf.get());
        EXPECT_FALSE(bubble->isPicking());

        // Back on the picture: the picked colour leads, once, with the picked look.
        bubble->show(picture, anchor(), shelf.get());
        EXPECT_FALSE(bubble->isPicking());
        waitForChips(2);
        EXPECT_EQ(chips(), (QList<std::pair<quint32, bool>> { { 0xABCDEF, true }, { 0x00000F, false } }));

        bubble->setPicking(true);
        ASSERT_TRUE(bubble->isPicking());
        bubble->close(false);
        EXPECT_FALSE(bubble->isPicking());
        EXPECT_FALSE(bubble->eyedropper().picker() && bubble->eyedropper().picker()->cursorHidden());
    }

    TEST_F(PreviewBubbleEyedropperTest, AMissOutsideThePictureBeeps)
    {
        bubble->show(picture, anchor(), shelf.get());
        bubble->setPicking(true);
        settleBubble();
        const QString before = clipboardText();
        bubble->pickAtPointer(); // no pointer over the picture
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(clipboardText(), before);
        EXPECT_TRUE(bubble->isPicking()) << "the tool stays open";
    }

} // namespace
} // namespace velmo::test
