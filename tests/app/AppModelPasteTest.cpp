/*
 * Drives the copy and paste side of a real model against a fake clipboard and checks what lands
 * there. A test stores items, asks the model to copy, offer or drag them by id, and then compares
 * the clipboard content, the `copied` signal, the message line and the mascot states. Work that
 * loads items from the store needs settle() before its outcome can be read, while plain texts are
 * written at once. The spies keep counting through a test unless cleared, so later counts include
 * earlier steps.
 */
#include "support/AppModelFixture.h"
#include "support/PasteImages.h"

#include "capture/PasteStack.h"
#include "capture/PasteboardMerge.h"
#include "platform/FutureReply.h"

namespace velmo::test {
namespace {

    using namespace std::chrono_literals;

    class AppModelPasteTest : public AppModelFixture {
    protected:
        void SetUp() override
        {
            // Set before make() so that the drag files end up inside the test's own directory,
            // where the drag test looks for them.
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
            make();
            // Needs the finished model, because it listens to that model's paste object.
            copiedSpy = std::make_unique<QSignalSpy>(&model->paste(), &CopyPaste::copied);
        }

        // Fills in nothing but the id, so the content a test sees on the clipboard must have been
        // loaded from the store.
        Clip item(const ClipboardPayload& payload)
        {
            Clip clip;
            clip.id = storeValue(store->insert(payload, QStringLiteral("App"), QStringLiteral("app"), clock()));
            return clip;
        }

        // Rebuilds a payload from the clipboard item by item, keeping the items and their order,
        // so it can be compared with the expected payload in one step.
        ClipboardPayload written() const
        {
            QList<ClipboardPayload::Item> items;
            for (const PasteboardItem& item : board.currentItems())
                items.append(item.representations);
            return ClipboardPayload(items);
        }

        QList<MascotState> mascotStates() const
        {
            QList<MascotState> states;
            for (const auto& args : *mascot)
                states.append(args.first().value<MascotState>());
            return states;
        }

        std::unique_ptr<QSignalSpy> copiedSpy;
    };

    TEST_F(AppModelPasteTest, CopyRoads)
    {
        const ClipboardPayload pic = picture(pastePng(8, 8));
        const ClipboardPayload rich(
            { { Representation { "public.html", "<b>a</b>" }, Representation { "public.utf8-plain-text", "a" } } });
        const Clip richItem = item(rich), textItem = item(text("b")), picItem = item(pic);
        // An id the store does not hold plays an item deleted while it was still selected.
        Clip deleted;
        deleted.id = QStringLiteral("no-such-id");

        struct Case {
            const char* name;
            QList<Clip> items;
            bool plain;
            bool accept;
            std::optional<ClipboardPayload> expected; // what the board holds afterwards; none: failure
            QString message;
            bool handoff;
        };
        // The first three cases differ in what is joined: one item goes out unchanged, several are
        // merged, and a picture merged with a text also leaves a hand-off pending. A deleted item
        // is skipped while another remains, and is an error when none does.
        const QList<Case> cases {
            { "one item unchanged", { richItem }, false, true, rich, {}, false },
            { "two texts merged", { richItem, textItem }, false, true,
                PasteboardMerge::merge({ rich, text("b") }, false), {}, false },
            { "picture and text with a pending hand-off", { picItem, textItem }, false, true,
                PasteboardMerge::merge({ pic, text("b") }, false), {}, true },
            { "plain copy of a picture", { picItem }, true, true, std::nullopt,
                "This item has no plain-text representation.", false },
            { "deleted items are skipped", { deleted, textItem }, false, true, text("b"), {}, false },
            { "all deleted", { deleted }, false, true, std::nullopt, "This item is no longer in history.", false },
            { "refused write", { textItem }, false, false, std::nullopt,
                "The clipboard could not take this item. Please try again.", false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Stops what the previous case may have left running; otherwise its hand-off would be
            // counted for this one.
            model->paste().stack().stop(true);
            model->line().setMessage({});
            // Known content from before the copy, so that a result of an earlier case cannot pass
            // for this one's.
            board.copy({ { Representation { "public.utf8-plain-text", "before" } } });
            // Switched after the clipboard is prepared and lifted again after settle(), so a
            // refusal hits the copy under test alone.
            board.acceptWrites = c.accept;
            copiedSpy->clear();
            mascot->clear();
            model->paste().copy(c.items, c.plain, true);
            settle();
            board.acceptWrites = true;
            if (c.expected) {
                EXPECT_EQ(written(), *c.expected);
                ASSERT_EQ(copiedSpy->size(), 1);
                EXPECT_TRUE(copiedSpy->first().first().toBool());
                EXPECT_EQ(mascotStates(), QList<MascotState> { MascotState::copied });
            } else {
                EXPECT_EQ(copiedSpy->size(), 0);
                EXPECT_EQ(model->line().message(), c.message);
                EXPECT_EQ(mascotStates(), QList<MascotState> { MascotState::attention });
            }
            EXPECT_EQ(model->paste().stack().hasHandoff(), c.handoff);
        }
        // An empty selection must simply come to an end, with nothing to load or write.
        model->paste().copy({}, false, true);
        settle();
    }

    TEST_F(AppModelPasteTest, OneFilePerPasteTargetGetsTheSteps)
    {
        const Clip picItem = item(picture(pastePng(8, 8))), textItem = item(text("b"));
        // With this target the picture and the text are not merged as in the test above. They
        // become two steps, the clipboard holds the picture alone at first, and `copied` is still
        // sent once for the whole.
        model->paste().setPasteTarget(RunningApplication { "firefox", "Firefox", 0 });
        trust.trusted = false; // the stack refuses paste all: the read-driven offer of the first step
        model->paste().copy({ picItem, textItem }, false, true);
        settle();
        EXPECT_TRUE(model->paste().stack().isReadDriven());
        EXPECT_EQ(model->paste().stack().stepCount(), 2);
        EXPECT_EQ(written(), picture(pastePng(8, 8)));
        EXPECT_EQ(copiedSpy->size(), 1);
    }

    TEST_F(AppModelPasteTest, SingleTextsAndMoodboard)
    {
        changes->clear();
        // No settle() follows in this test: these calls write before they return.
        model->paste().copyText("colour #ff0000");
        EXPECT_EQ(written(), text("colour #ff0000"));
        EXPECT_EQ(copiedSpy->size(), 1);
        // Neither this call nor the dropped text sends `copied`, so the count stays at one after
        // three writes.
        EXPECT_TRUE(model->paste().copyTextKeepingShelf("kept"));
        EXPECT_TRUE(model->paste().offerDroppedText("dropped"));
        EXPECT_EQ(written(), text("dropped"));
        EXPECT_EQ(copiedSpy->size(), 1);
        EXPECT_EQ(mascotStates(), (QList<MascotState> { MascotState::copied, MascotState::copied }));

        EXPECT_TRUE(model->paste().placeMoodboard(picture(pastePng(3, 3)), false));
        EXPECT_EQ(model->line().message(), "Moodboard copied");
        EXPECT_EQ(copiedSpy->size(), 1);
        board.acceptWrites = false;
        EXPECT_FALSE(model->paste().copyTextKeepingShelf("refused"));
        EXPECT_FALSE(model->paste().placeMoodboard(picture(pastePng(3, 3)), true));
        EXPECT_EQ(model->line().message(), "The clipboard could not take the moodboard. Please try again.");
        // Just one state came on top of the two from before, although three calls lie in between:
        // one moodboard placed and two writes refused.
        EXPECT_EQ(mascotStates().size(), 3);
    }

    TEST_F(AppModelPasteTest, PayloadAccessAndDragsThroughTheModel)
    {
        const Clip picItem = item(picture(pastePng(8, 8))), textItem = item(text("old"));
        std::optional<ClipboardPayload> answered;
        whenReady(
            model->paste().payload(textItem.id), model.get(), [&](std::optional<ClipboardPayload> p) { answered = p; });
        settle();
        EXPECT_EQ(answered, text("old"));

        const auto prepared = model->paste().preparedDrag({ picItem.id, textItem.id }, 5s, true);
        ASSERT_TRUE(prepared && prepared->files);
        // The representation carries the file as URL text, which has to be turned into a local
        // path before its folder can be compared.
        const QString picturePath = QUrl(QString::fromUtf8(prepared->files->at(1).first().data)).toLocalFile();
        EXPECT_TRUE(picturePath.startsWith(dir.filePath("velmo/VelmoDrag/")));
        EXPECT_EQ(model->paste().cachedPayloads({ textItem.id }), QList<ClipboardPayload> { text("old") });

        // The text changes: no cached or prepared copy carries the old one any more.
        bool replaced = false;
        whenReady(model->edits().replaceText(textItem, "new"), model.get(), [&](bool ok) { replaced = ok; });
        settle();
        ASSERT_TRUE(replaced);
        EXPECT_TRUE(model->paste().cachedPayloads({ textItem.id }).isEmpty());
        // Has to be prepared afresh: the payload from the first drag still says "old", and handing
        // it out again would drop the outdated text.
        const auto again = model->paste().preparedDrag({ picItem.id, textItem.id }, 5s, true);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->payloads.at(1).text(), "new");

        model->edits().remove({ picItem });
        settle();
        // One deleted item makes the whole drag unavailable, although the text still exists.
        // Copying differs here: it skips deleted items and goes on with the rest.
        EXPECT_FALSE(model->paste().preparedDrag({ picItem.id, textItem.id }, 5s, true));
    }

} // namespace
} // namespace velmo::test
