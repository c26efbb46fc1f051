/*
 * Drives the eyedropper's whole path without a real bubble: a colour taken from the picture or a
 * chip goes to the clipboard first, then to the history, and only then is it announced. The
 * fixture's fake clipboard, its store and the recorded notices and subtitles are the state the
 * tests compare. Storing and palette work finish later than the call that starts them, so a test
 * settles or waits before it looks at their results. The other tests cover the palette's order and
 * cache, refusals, and full pictures that arrive late.
 */
#include "preview/BubbleEyedropper.h"
#include "app/model/MessageLine.h"
#include "preview/ColorChip.h"
#include "preview/ColourKeeper.h"
#include "preview/EyedropperRow.h"
#include "preview/PaletteStrip.h"
#include "preview/PixelPicker.h"
#include "support/AppModelFixture.h"
#include "theme/VelmoButton.h"

#include <QPromise>
#include <QSignalSpy>
#include <memory>

namespace velmo::test {
namespace {

    // A single colour makes the picked value independent of the exact pixel hit. The default size
    // is a tenth of the 400 × 200 picture view the fixture sets up.
    QImage eyedropperFlat(QRgb rgb, int w = 40, int h = 20)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(rgb);
        return image;
    }

    // The eyedropper on a real history and the model's clipboard road, hosted as the bubble hosts it: a picture
    // view, the palette row, the subtitle and the notices recorded.
    class BubbleEyedropperTest : public AppModelFixture {
    protected:
        // The order matters: the keeper needs the model that make() builds, and the dropper needs
        // the keeper. Both recorders are connected before the first subtitle and item are set, so
        // nothing emitted from then on is missed.
        void SetUp() override
        {
            make();
            keeper = std::make_unique<ColourKeeper>(*model);
            dropper = std::make_unique<BubbleEyedropper>(*keeper);
            QObject::connect(dropper.get(), &BubbleEyedropper::noticed, dropper.get(),
                [this](const QString& text) { notices.append(text); });
            QObject::connect(dropper.get(), &BubbleEyedropper::subtitleChanged, dropper.get(),
                [this](const QString& text, bool accent) {
                    subtitles.append({ text, accent });
                });
            dropper->setRestingSubtitle(QStringLiteral("Image · 40 × 20"));
            picture.resize(400, 200);
            dropper->showItem(QStringLiteral("item-1"));
            // Blue 15 is 0x0F, so the expected text #00000F also checks that leading zeros are
            // kept.
            dropper->attachPicture(&picture, [] { return eyedropperFlat(qRgb(0, 0, 15)); });
            dropper->attachRow(&row);
        }

        // Gives the first plain text of the first clipboard item. Null comes back both for an
        // empty clipboard and for an item without text.
        QString clipboardText()
        {
            const QList<PasteboardItem> items = board.currentItems();
            if (items.isEmpty())
                return {};
            for (const Representation& r : items.first().representations)
                if (r.type == QStringLiteral("public.utf8-plain-text"))
                    return QString::fromUtf8(r.data);
            return {};
        }

        // Value and picked mark of each colour chip in the strip's order, so comparing the list
        // checks the order as well. Widgets of another type are passed over.
        QList<std::pair<quint32, bool>> chips()
        {
            QList<std::pair<quint32, bool>> shown;
            for (QWidget* w : row.strip()->chips())
                if (auto* chip = qobject_cast<ColorChip*>(w))
                    shown.append({ chip->value(), chip->picked() });
            return shown;
        }

        // Finds a clip by its exact preview. A miss returns a default Clip, so the caller's checks
        // on its source fail instead of reading something invalid.
        Clip storedClip(const QString& text)
        {
            ClipQuery all;
            all.limit = 1000;
            for (const Clip& clip : storeValue(store->query(all)))
                if (clip.preview == text)
                    return clip;
            return {};
        }

        // Runs the event loop until the spy has seen `count` signals in total since it was made,
        // for ten seconds at most. The assertion also fails on one signal too many; as it sits in
        // a helper, it ends this function but not the calling test.
        void waitForPalettes(QSignalSpy& spy, int count)
        {
            QDeadlineTimer deadline(10000);
            while (spy.size() < count && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            ASSERT_EQ(spy.size(), count);
        }

        // Declared before the dropper that refers to it, so it is destroyed after it.
        std::unique_ptr<ColourKeeper> keeper;
        std::unique_ptr<BubbleEyedropper> dropper;
        QWidget picture;
        EyedropperRow row;
        QStringList notices;
        QList<std::pair<QString, bool>> subtitles;
    };

    TEST_F(BubbleEyedropperTest, PickingCopiesKeepsAndSaysSoOnceStored)
    {
        dropper->setPicking(true);
        dropper->picker()->pointAt({ 200, 100 });
        dropper->pickAtPointer();
        // Checked before settle(): the clipboard and the chip change within the pick itself, while
        // the notice has to wait for the store.
        EXPECT_EQ(clipboardText(), "#00000F");
        EXPECT_TRUE(notices.isEmpty()) << "nothing is said before the history has the item";
        EXPECT_EQ(chips(), (QList<std::pair<quint32, bool>> { { 0x00000F, true } }));
        settle();
        EXPECT_EQ(notices, QStringList { "Picked #00000F · saved to the shelf" });
        const Clip kept = storedClip(QStringLiteral("#00000F"));
        EXPECT_EQ(kept.source, "Velmo Colours");
        EXPECT_EQ(kept.sourceID, "app.velmo.colours");
        EXPECT_EQ(captures->size(), 0) << "kept without announcement";

        // A chip copies and keeps too, without the picked mark.
        dropper->take(0xABCDEF, false);
        settle();
        EXPECT_EQ(notices.last(), "Copied #ABCDEF · saved to the shelf");
        EXPECT_EQ(clipboardText(), "#ABCDEF");
        EXPECT_EQ(chips(), (QList<std::pair<quint32, bool>> { { 0x00000F, true } }));
    }

    TEST_F(BubbleEyedropperTest, RepeatsMoveToTheFrontAndPickedColoursLeadThePalette)
    {
        QSignalSpy stored(dropper.get(), &BubbleEyedropper::paletteStored);
        // Despite the name the parts are unequal: 24 of 64 columns are blue, 37.5 %, against 62.5
        // % red. That fixes red as the first dominant colour.
        QImage halves = eyedropperFlat(qRgb(255, 0, 0), 64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 24; ++x)
                halves.setPixel(x, y, qRgb(0, 0, 255));
        dropper->loadPalette(QStringLiteral("item-1"), halves);
        waitForPalettes(stored, 1);
        EXPECT_EQ(chips(), (QList<std::pair<quint32, bool>> { { 0xFF0000, false }, { 0x0000FF, false } }));

        // The list goes from 111111 to 0000FF, 111111 and then, as the repeat moves forward, to
        // 111111, 0000FF. With the two dominant colours that makes three chips, not four, because
        // blue is in both lists.
        dropper->take(0x111111, true);
        dropper->take(0x0000FF, true);
        dropper->take(0x111111, true);
        settle();
        EXPECT_EQ(dropper->pickedColors().value("item-1"), (QList<quint32> { 0x111111, 0x0000FF }));
        // The dominant blue is shown once, as picked.
        EXPECT_EQ(
            chips(), (QList<std::pair<quint32, bool>> { { 0x111111, true }, { 0x0000FF, true }, { 0xFF0000, false } }));
        EXPECT_EQ(storedTexts().count("#111111"), 1) << "the history keeps one item per colour";

        // Another item has neither; coming back shows both at once.
        dropper->showItem(QStringLiteral("item-2"));
        dropper->fillPalette(true);
        EXPECT_TRUE(chips().isEmpty());
        dropper->showItem(QStringLiteral("item-1"));
        dropper->fillPalette(true);
        EXPECT_EQ(chips().size(), 3);
        // A palette is worked out once per item.
        dropper->loadPalette(QStringLiteral("item-1"), eyedropperFlat(qRgb(1, 2, 3)));
        QCoreApplication::processEvents();
        EXPECT_EQ(stored.size(), 1);
    }

    TEST_F(BubbleEyedropperTest, RefusedCopyOrStoreSaysNothing)
    {
        // The refusal comes at the first step, the clipboard, so neither the history nor the
        // picked colours may change.
        board.acceptWrites = false;
        dropper->take(0x123456, true);
        settle();
        EXPECT_TRUE(notices.isEmpty());
        EXPECT_FALSE(storedTexts().contains("#123456"));
        EXPECT_TRUE(dropper->pickedColors().value("item-1").isEmpty()) << "a colour not copied is not picked";

        board.acceptWrites = true;
        // Now the copy succeeds and only the store fails: the trigger aborts each insert into the
        // clips table. It is created after the first half so that the earlier result depends on
        // the clipboard alone.
        sql(QStringLiteral("CREATE TRIGGER refuse_colours BEFORE INSERT ON clips BEGIN SELECT RAISE(ABORT, "
                           "'refused'); END;"));
        dropper->take(0x123456, true);
        settle();
        EXPECT_EQ(clipboardText(), "#123456");
        EXPECT_TRUE(notices.isEmpty()) << "the history refused it: the model reports that, not a confirmation";
        EXPECT_FALSE(model->line().message().isEmpty());
    }

    TEST_F(BubbleEyedropperTest, PickingModeAndFullPicture)
    {
        QList<QString> loads;
        std::shared_ptr<QPromise<QImage>> answer;
        // Each load gets a promise of its own that stays open until the test answers it, which
        // lets the test choose when the full picture arrives.
        dropper->setPictureLoader([&](const QString& id) {
            loads.append(id);
            answer = std::make_shared<QPromise<QImage>>();
            answer->start();
            return answer->future();
        });
        // Posted events are delivered here so that whatever the answer queued has run before the
        // next expectation.
        const auto give = [](const std::shared_ptr<QPromise<QImage>>& load, const QImage& full) {
            load->addResult(full);
            load->finish();
            QCoreApplication::sendPostedEvents();
        };
        PixelPicker* picker = dropper->picker();
        ASSERT_TRUE(picker);
        EXPECT_TRUE(picker->isHidden());

        dropper->setPicking(true);
        EXPECT_FALSE(picker->isHidden());
        EXPECT_TRUE(row.dropperButton()->isSelected());
        EXPECT_EQ(subtitles.last(), std::make_pair(BubbleEyedropper::pickingHint(), true));
        // The fixture's 40 × 20 picture serves until the loader answers; the width of 800 below
        // then tells the full one apart.
        EXPECT_EQ(picker->image().pixel(0, 0), qRgb(0, 0, 15)) << "the shown picture works at once";
        EXPECT_EQ(loads, QStringList { "item-1" });
        give(answer, eyedropperFlat(qRgb(9, 9, 9), 800, 400));
        EXPECT_EQ(picker->image().width(), 800) << "the full picture replaces it";

        // The button toggles; off brings the resting subtitle back and drops the picture.
        row.dropperButton()->click();
        EXPECT_FALSE(dropper->isPicking());
        EXPECT_TRUE(picker->isHidden());
        EXPECT_FALSE(row.dropperButton()->isSelected());
        EXPECT_EQ(subtitles.last(), std::make_pair(QStringLiteral("Image · 40 × 20"), false));
        EXPECT_TRUE(picker->image().isNull());

        // A late picture for a pick that ended, or for another item, is not applied.
        dropper->setPicking(true);
        // Keeps this promise so that it can be answered after the item has changed. Changing the
        // item ends the picking, and the width of 900, used nowhere else, would betray a late
        // picture that was applied.
        auto late = answer;
        dropper->showItem(QStringLiteral("item-2"));
        EXPECT_FALSE(dropper->isPicking());
        give(late, eyedropperFlat(qRgb(1, 1, 1), 900, 10));
        EXPECT_NE(picker->image().width(), 900);
        // The picker follows the picture view's size.
        picture.show();
        picture.resize(300, 150);
        EXPECT_EQ(picker->size(), QSize(300, 150));
    }

    TEST_F(BubbleEyedropperTest, PaletteCacheStaysAtMostFortyOne)
    {
        QSignalSpy stored(dropper.get(), &BubbleEyedropper::paletteStored);
        qsizetype largest = 0;
        // Waiting in each round means the size is sampled after every single store, so a brief
        // overshoot would show in `largest`. The spy counts from the start, hence i + 1.
        for (int i = 0; i < 90; ++i) {
            dropper->loadPalette(QStringLiteral("id-%1").arg(i), eyedropperFlat(qRgb(i, 0, 0), 4, 4));
            waitForPalettes(stored, i + 1);
            largest = std::max(largest, dropper->palettes().size());
        }
        // Equality shows that the bound is really reached; a cache that stayed smaller would pass
        // the check below it.
        EXPECT_EQ(largest, BubbleEyedropper::maxPalettes + 1);
        EXPECT_LE(dropper->palettes().size(), BubbleEyedropper::maxPalettes + 1);
    }

} // namespace
} // namespace velmo::test
