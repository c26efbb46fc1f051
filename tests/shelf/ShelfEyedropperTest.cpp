/*
 * Runs picks from start to end and checks what each outcome leaves on the clipboard, in the store,
 * on the message line and on the button. A test calls pick(), which starts the fake picker and
 * selects the button, then ends the pick itself with a colour, with nothing, or with a failure.
 * Part of the result is there as soon as the pick ends; the kept item and its confirmation come
 * later, so settle() must run before those are read. Counters fed by the eyedropper's signals are
 * shared by the checks of one test.
 */
#include "shelf/ShelfEyedropper.h"
#include "app/model/MessageLine.h"
#include "platform/PlatformTexts.h"
#include "support/AppModelFixture.h"
#include "support/FakeItemPreview.h"
#include "theme/VelmoButton.h"

namespace velmo::test {
namespace {

    // The shelf's eyedropper on a real history and the model's clipboard road, with a picker the test ends.
    class ShelfEyedropperTest : public AppModelFixture {
    protected:
        void SetUp() override
        {
            make();
            // Built only after make(), since it works on the model's own paste, capture and
            // message line; clipboardText() and kept() then read the results from the board and
            // the store.
            eyedropper
                = std::make_unique<ShelfEyedropper>(model->paste(), model->capture(), model->line(), &picker, &button);
            QObject::connect(
                eyedropper.get(), &ShelfEyedropper::pickStarting, eyedropper.get(), [this] { ++bubbleCloses; });
            QObject::connect(
                eyedropper.get(), &ShelfEyedropper::reloadRequested, eyedropper.get(), [this] { ++reloads; });
            QObject::connect(eyedropper.get(), &ShelfEyedropper::pickEnded, eyedropper.get(), [this] { ++focusBacks; });
        }

        // Returns an empty string when the board has no item or its first item has no data, so a
        // test can read it before anything was copied.
        QString clipboardText()
        {
            const QList<PasteboardItem> items = board.currentItems();
            if (items.isEmpty() || items.first().representations.isEmpty())
                return {};
            return QString::fromUtf8(items.first().representations.first().data);
        }

        // A text that is not found gives a default Clip, so a miss shows up as a failed comparison
        // of its source.
        Clip kept(const QString& text)
        {
            ClipQuery all;
            all.limit = 1000;
            for (const Clip& clip : storeValue(store->query(all)))
                if (clip.preview == text)
                    return clip;
            return {};
        }

        FakeScreenPicker picker;
        VelmoButton button { QString(), QStringLiteral("eyedropper"), VelmoButton::Style::Quiet };
        // Declared after the picker and the button, whose addresses it is given, so that it is
        // destroyed before them.
        std::unique_ptr<ShelfEyedropper> eyedropper;
        int bubbleCloses = 0, reloads = 0, focusBacks = 0;
    };

    TEST_F(ShelfEyedropperTest, TakenColoursAreCopiedKeptAndConfirmed)
    {
        struct Case {
            quint32 colour;
            QString text;
        };
        // The second colour needs zeros in front to fill six digits; the third drops its top byte,
        // FF, and keeps 1A2B3C.
        for (const Case& c :
            { Case { 0xFF0000, "#FF0000" }, Case { 0x00000A, "#00000A" }, Case { 0xFF1A2B3C, "#1A2B3C" } }) {
            eyedropper->pick();
            EXPECT_TRUE(picker.active);
            EXPECT_TRUE(button.isSelected());
            picker.end(c.colour);
            EXPECT_FALSE(button.isSelected()) << "the end comes first";
            EXPECT_EQ(clipboardText(), c.text);
            EXPECT_NE(model->line().message(), "Copied " + c.text + " · saved to the shelf") << "not before it is kept";
            settle();
            EXPECT_EQ(model->line().message(), "Copied " + c.text + " · saved to the shelf");
            const Clip clip = kept(c.text);
            EXPECT_EQ(clip.source, "Velmo Colours") << c.text.toStdString();
            EXPECT_EQ(clip.sourceID, "app.velmo.colours");
        }
        EXPECT_EQ(bubbleCloses, 3);
        EXPECT_EQ(focusBacks, 3);
        EXPECT_EQ(captures->size(), 0) << "kept without announcement";

        // The same colour again refreshes its item.
        eyedropper->pick();
        // The first case above already kept this colour, so a second stored copy would make the
        // count 2.
        picker.end(0xFF0000);
        settle();
        EXPECT_EQ(storedTexts().count("#FF0000"), 1);
    }

    TEST_F(ShelfEyedropperTest, EscapeFailuresAndPressesDuringAPick)
    {
        eyedropper->pick();
        eyedropper->pick();
        EXPECT_EQ(picker.starts, 1) << "presses during a pick do nothing";
        const QString before = model->line().message();
        picker.end(std::nullopt); // Escape
        settle();
        EXPECT_FALSE(button.isSelected());
        EXPECT_EQ(model->line().message(), before);
        EXPECT_EQ(focusBacks, 1);
        EXPECT_TRUE(clipboardText().isEmpty());

        eyedropper->pick();
        // The second argument tells a failed pick from Escape, which also ends without a colour
        // but leaves the message as it was.
        picker.end(std::nullopt, true);
        EXPECT_FALSE(button.isSelected());
        EXPECT_EQ(model->line().message(), PlatformTexts::screenCaptureFailed());

        // The clipboard refuses the text: nothing is kept and nothing said.
        model->line().setMessage(QString());
        // The message was emptied just before, because the capture failure from the last pick
        // would still stand there.
        board.acceptWrites = false;
        eyedropper->pick();
        picker.end(0x123456);
        settle();
        EXPECT_FALSE(storedTexts().contains("#123456"));
        EXPECT_TRUE(model->line().message().isEmpty());
    }

} // namespace
} // namespace velmo::test
