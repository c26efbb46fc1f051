/*
 * Opens the preview bubble over the shelf for one clip after another and takes a shot of the
 * screen for each look, with checks that what should be drawn is there. Each test stores its clips
 * once, then loops over the looks: apply the theme, repaint the shelf, close the bubble, show it
 * again, shoot. The fixture swaps the base's bubble for one whose thumbnails and previews come
 * from a picture made in memory, so the shots need no decoded media. The tests go from plain
 * showing and editing to a compositor, keyboard focus and colour picking.
 */
#include "BubbleShotsFixture.h"
#include "preview/BubbleEyedropper.h"
#include "preview/BubbleShape.h"
#include "preview/ColorChip.h"
#include "preview/EyedropperRow.h"
#include "preview/PaletteStrip.h"
#include "preview/PixelPicker.h"
#include "support/RequiredTool.h"
#include "support/TestImages.h"
#include "support/ThemeFixture.h"
#include "theme/Colors.h"
#include "theme/VelmoButton.h"
#include "theme/ViewAppearance.h"

#include <QApplication>
#include <QFile>
#include <QTest>

namespace velmo::test {

// The bubble of every kind of item in every look, on the fake clock, its previews from a picture of the test's own.
class PreviewScreenshots : public BubbleShotsFixture {
protected:
    // The base set-up must run first, since the new bubble is built on its model, scheduler and
    // opener. The callbacks hold the fixture and read the picture when they are called, so the
    // picture has to outlive any load still running.
    void SetUp() override
    {
        BubbleShotsFixture::SetUp();
        picture = bubbleShotsPicture(1600, 1000);
        PreviewBubble::Services services { *model, scheduler };
        services.opener = &opener;
        // Images and videos get a thumbnail 400 pixels wide, which for the 1600 × 1000 picture
        // means 400 × 250. Other kinds answer nullopt, meaning no cached thumbnail.
        services.cachedThumbnail = [this](const Clip& clip) -> std::optional<QImage> {
            if (clip.kind == ClipKind::image || clip.kind == ClipKind::video)
                return picture.scaledToWidth(400);
            return std::nullopt;
        };
        // The future is finished when it is handed over, so no worker thread has to decode
        // anything. The clip is ignored: each one gets the same picture.
        services.previewImage
            = [this](const Clip&) { return QtFuture::makeReadyFuture(std::optional<QImage>(picture)); };
        bubble = std::make_unique<PreviewBubble>(services);
    }

    // Needs a bubble that is on screen. Its centre is in screen coordinates and the shot starts at
    // the shot area's corner, so that corner is subtracted: a centre at (400, 300) with an area
    // from (0, 100) is read at (400, 200).
    void shoot(const QString& name)
    {
        const QImage shot = BubbleShotsFixture::shoot(QStringLiteral("preview"), name);
        // The bubble is drawn: its middle is neither the background nor empty.
        const QPoint middle = bubble->panel()->geometry().center() - m_shotArea.topLeft();
        EXPECT_NE(shot.pixel(middle), shot.pixel(QPoint(2, 2))) << name.toStdString();
    }

    QImage picture;
};

TEST_F(PreviewScreenshots, EveryKindInEveryLook)
{
    const QString png = dir.filePath(QStringLiteral("sunset.png"));
    ASSERT_TRUE(picture.save(png));
    QStringList files;
    for (int i = 0; i < 5; ++i) {
        const QString path = dir.filePath(QStringLiteral("photo-%1.png").arg(i));
        ASSERT_TRUE(bubbleShotsPicture(320, 200).save(path));
        files.append(QUrl::fromLocalFile(path).toString());
    }
    // Each file is a pasteboard item of its own, so the five URLs end up in one payload and are
    // stored as one clip.
    QList<QList<Representation>> fileItems;
    for (const QString& url : files)
        fileItems.append({ Representation { QStringLiteral("public.file-url"), url.toUtf8() } });

    struct Item {
        const char* name;
        Clip clip;
    };
    // The text item has to stay first: the editing shot below takes items.first() and needs a text
    // view.
    QList<Item> items;
    items.append({ "text",
        stored(QStringLiteral("The meeting moved to Thursday at ten. Bring the printed agenda and the notes from "
                              "last week, and remember that the room on the third floor is being painted.\n\n"
                              "Lunch is on the team.")) });
    items.append({ "code",
        stored(QStringLiteral("#include <vector>\n\n// Sums the squares of the values.\nint sumOfSquares(const "
                              "std::vector<int>& values)\n{\n    int total = 0;\n    for (int v : values)\n        "
                              "total += v * v;\n    return total;\n}\n")) });
    items.append({ "link", stored(QStringLiteral("https://www.example.org/articles/2026/winter-gardens?ref=home")) });
    items.append({ "colour", stored(QStringLiteral("#1A2B3C")) });
    items.append({ "image",
        storedPayload(ClipboardPayload({ { Representation { QStringLiteral("public.png"), pngOf(1600, 1000) } } })) });
    // The space in the name is deliberate work for the URL: FullyEncoded below turns it into %20.
    // The inner block closes the file, and so flushes it, before the item that points to it is
    // stored.
    const QString notes = dir.filePath(QStringLiteral("Quarterly notes.txt"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Notes for the quarter.\n");
    }
    items.append({ "picture-file",
        storedPayload(ClipboardPayload({ { Representation {
            QStringLiteral("public.file-url"), QUrl::fromLocalFile(png).toString().toUtf8() } } })) });
    items.append({ "file",
        storedPayload(ClipboardPayload({ { Representation { QStringLiteral("public.file-url"),
            QUrl::fromLocalFile(notes).toString(QUrl::FullyEncoded).toUtf8() } } })) });
    items.append({ "files", storedPayload(ClipboardPayload(fileItems)) });
    // These 64 bytes are no playable video. The picture in the bubble comes from the fixture's
    // callbacks, which go by the clip's kind.
    items.append({ "video",
        storedPayload(
            ClipboardPayload({ { Representation { QStringLiteral("public.mpeg-4"), QByteArray(64, 'v') } } })) });

    for (const char* look : kLooks) {
        VelmoTheme::apply(QString::fromLatin1(look));
        shelf->update();
        for (const Item& item : items) {
            // The storing helpers return an empty Clip when the history has nothing to give, so an
            // item that was not stored stops the test here under its own name.
            ASSERT_FALSE(item.clip.id.isEmpty()) << item.name;
            bubble->close(false);
            bubble->show(item.clip, shotsCard(), shelf.get());
            const QString name = QStringLiteral("%1-%2").arg(QString::fromLatin1(item.name), QString::fromLatin1(look));
            shoot(name);
            expectBodyDrawn(name, nullptr);
        }
        // Editing, with its blue border and the Cancel and Save Changes pair.
        bubble->close(false);
        bubble->show(items.first().clip, shotsCard(), shelf.get());
        // Loads finish before editing begins, so that the editor starts from the item's whole
        // text.
        settleBubble();
        bubble->setEditing(true);
        shoot(QStringLiteral("editing-%1").arg(QString::fromLatin1(look)));
        expectBodyDrawn(QStringLiteral("editing-%1").arg(QString::fromLatin1(look)), bubble->textView()->viewport());
        bubble->setEditing(false);
    }
}

// With a compositing manager (picom) over a busy background: the bubble is painted translucent outside its
// outline rather than cut, and its body stays opaque where no blur is offered.
TEST_F(PreviewScreenshots, WithACompositorOverABusyBackground)
{
    VELMO_REQUIRE_TOOL(startCompositor(), "picom");
    const Clip text = stored(QStringLiteral("Over a busy background the bubble keeps its text readable."));
    for (const char* look : kLooks) {
        VelmoTheme::apply(QString::fromLatin1(look));
        shelf->update();
        bubble->close(false);
        bubble->show(text, shotsCard(), shelf.get());
        // QWidget::mask() is empty when no mask is set, so an empty region here means the window
        // is not cut to a shape.
        EXPECT_TRUE(bubble->panel()->mask().isEmpty());
        const QString name = QStringLiteral("composited-%1").arg(QString::fromLatin1(look));
        shoot(name);
        expectBodyDrawn(name, bubble->textView()->viewport());
    }
    bubble->close(false);
}

// The bubble holding the keyboard: Tab walks to "Save for later", whose focus ring shows in every look, with and
// without a compositor over a busy background.
TEST_F(PreviewScreenshots, TheKeyboardFocusOnTheBubblesButtonsInEveryLook)
{
    const Clip text = stored(QStringLiteral("Tab walks the buttons of the bubble, and the one it is on says so."));
    // The round without a compositor has to come first, because the second round starts one and
    // nothing here stops it again. The short circuit in the next line keeps startCompositor() from
    // running in the first round.
    for (const bool composited : { false, true }) {
        VELMO_REQUIRE_TOOL(!composited || startCompositor(), "picom");
        for (const char* look : kLooks) {
            SCOPED_TRACE(look);
            VelmoTheme::apply(QString::fromLatin1(look));
            shelf->update();
            bubble->close(false);
            bubble->show(text, shotsCard(), shelf.get());
            settleBubble();
            // Looked up by name at each use, so no pointer is kept while events run that might
            // replace the content. It gives null when there is no such button, hence the paired
            // checks below.
            const auto saveButton
                = [&] { return bubble->content()->findChild<VelmoButton*>(QStringLiteral("bubbleSave")); };
            ASSERT_NE(saveButton(), nullptr);
            // Grabbed before the bubble takes the keyboard, as the picture without a ring to
            // compare with.
            const QImage resting = saveButton()->grab().toImage();
            bubble->takeKeyboard();
            ASSERT_TRUE(QTest::qWaitFor([&] { return bubble->isActive(); }, 5000));
            settleBubble();
            // Focus is tested before each Tab, so the walk stops on the button and does not step
            // past it. Twelve presses bound the loop if the button is never reached.
            for (int i = 0; i < 12 && !(saveButton() && saveButton()->hasFocus()); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                settleBubble();
            }
            ASSERT_TRUE(saveButton() && saveButton()->hasFocus());
            EXPECT_NE(saveButton()->grab().toImage(), resting) << "the ring shows";
            shoot(composited ? QStringLiteral("focus-composited-%1").arg(QString::fromLatin1(look))
                             : QStringLiteral("focus-%1").arg(QString::fromLatin1(look)));
        }
    }
    bubble->close(false);
}

// An image item with its palette row: a colour picked with the loupe leads the strip with its ring, the picture's
// dominant colours follow, the eyedropper button is selected and the loupe stands over the picture. The chips'
// dots show their colours on screen in every look.
TEST_F(PreviewScreenshots, ThePaletteRowAndTheLoupeInEveryLook)
{
    const Clip image
        = storedPayload(ClipboardPayload({ { Representation { QStringLiteral("public.png"), pngBytes(picture) } } }));
    ASSERT_EQ(image.kind, ClipKind::image);
    // Only the stored PNG is tall, 300 × 2000; the preview callback hands out the wide picture for
    // this clip too.
    const Clip tall = storedPayload(ClipboardPayload(
        { { Representation { QStringLiteral("public.png"), pngOf(300, 2000, QColor(200, 90, 60)) } } }));
    ASSERT_EQ(tall.kind, ClipKind::image);
    for (const char* look : kLooks) {
        SCOPED_TRACE(look);
        VelmoTheme::apply(QString::fromLatin1(look));
        shelf->update();
        bubble->close(false);
        bubble->show(image, shotsCard(), shelf.get());
        auto* row = bubble->pictureTools() && bubble->pictureTools()->count() > 0
            ? qobject_cast<EyedropperRow*>(bubble->pictureTools()->itemAt(0)->widget())
            : nullptr;
        ASSERT_TRUE(row);
        // The strip fills some time after the bubble is shown, so this waits in real time with
        // events running.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !row->strip()->chips().isEmpty(); }, 10000));
        bubble->setPicking(true);
        settleBubble();
        PixelPicker* picker = bubble->eyedropper().picker();
        ASSERT_TRUE(picker);
        // On the sun, whose colour is flat.
        const QRectF shown = picker->imageRect();
        // The point is given as fractions of the shown image, so it hits the same spot at any
        // size: in an image shown at 400 × 250 it lies 280 across and 87.5 down.
        picker->pointAt(shown.topLeft() + QPointF(shown.width() * 0.7, shown.height() * 0.35));
        bubble->pickAtPointer();
        settleBubble();
        shoot(QStringLiteral("image-palette-picking-%1").arg(QString::fromLatin1(look)));

        // Read again after the pick, which puts a new chip at the front. Two are needed: the
        // picked colour and at least one from the picture.
        const QList<QWidget*> chips = row->strip()->chips();
        ASSERT_GE(chips.size(), 2);
        auto* first = qobject_cast<ColorChip*>(chips.first());
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->picked());
        EXPECT_EQ(first->value(), 0xFFDC5Au) << "the sun's colour";
        int checked = 0;
        // A chip is skipped when its dot's right edge, 8 + 14 = 22 from the chip's left, lies
        // beyond the strip. In a strip 200 wide, a chip at 170 ends its dot at 192 and is checked;
        // one at 190 ends at 212 and is not.
        for (QWidget* w : chips) {
            auto* chip = qobject_cast<ColorChip*>(w);
            ASSERT_TRUE(chip);
            // Chips scrolled out of the strip's view are not on screen.
            if (w->mapTo(row->strip(), QPoint(22, 0)).x() > row->strip()->width())
                continue;
            ++checked;
            // The middle of the dot (8, midY − 7, 14 × 14) shows the chip's colour.
            const QColor dot = shotColour(chip, QPoint(15, chip->height() / 2));
            // The dot's centre is at x = 8 + 7 = 15. The colour is read from the shot, which must
            // therefore be the one taken after the pick, and is compared with a tolerance.
            EXPECT_TRUE(shotsNear(dot, QColor::fromRgb(chip->value())))
                << chip->hex().toStdString() << " shows " << dot.name().toStdString();
        }
        EXPECT_GE(checked, 2) << "the strip shows its chips";
        EXPECT_TRUE(row->dropperButton()->isSelected());
        EXPECT_TRUE(picker->isVisible());
        bubble->setPicking(false);

        // The narrowest bubble, of a tall picture: the strip takes the footer's room.
        bubble->close(false);
        bubble->show(tall, shotsCard(), shelf.get());
        shoot(QStringLiteral("image-palette-narrow-%1").arg(QString::fromLatin1(look)));
        // isHidden() is true only for a widget that is itself hidden, so a footer that is merely
        // inside a hidden parent would not pass.
        EXPECT_TRUE(bubble->footer()->isHidden());
    }
    bubble->close(false);
}

} // namespace velmo::test
