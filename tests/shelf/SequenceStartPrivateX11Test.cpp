// Paste in sequence started from the shelf's selection, on a private X server: the model arms the paste
// stack through the real X pasteboard and key stream, and the user's own Ctrl+V in a real X client pastes
// the selected items one after another.
#include "capture/PasteStack.h"
#include "platform/FutureReply.h"
#include "shelf/SequenceStart.h"
#include "shelf/selection/ShelfSelection.h"
#include "support/FakeAccessibility.h"
#include "support/ModelFixture.h"
#include "support/PrivatePasteX11.h"
#include "support/ShotChecks.h"
#include "support/TestPayloads.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// The model on a real history file of three texts, on the private server's real X11 parts.
class SequenceStartX11Test : public ModelFixture<PrivatePasteX11> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        buildModel({});
        // Three copies a second apart, the oldest first: the list shows the newest first.
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60);
        int i = 0;
        for (const char* text : { "one ", "two ", "three" })
            ASSERT_TRUE(store->insert(textPayload(text), "App", "app", start.addSecs(i++)).result().has_value());
        bool loaded = false;
        whenReady(model->history().refresh(false, true), model.get(), [&] { loaded = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded && model->history().clips().size() == 3; }, 10000));
    }
};

TEST_F(SequenceStartX11Test, SelectedItemsArriveOneByOneInCopyOrder)
{
    auto* edit = startLineEdit();
    ASSERT_TRUE(edit);
    front.front = appOf(edit);
    ASSERT_TRUE(x11.trust->isTrusted()) << "the server offers XTEST and RECORD";

    // The user clicks the newest card and Shift-clicks the oldest.
    const QList<Clip>& clips = model->history().clips();
    ShelfSelection selection;
    selection.click(clips.at(0), {}, clips);
    selection.click(clips.at(2), { false, true, false, 1 }, clips);
    ASSERT_EQ(selection.selectedClips(clips).size(), 3);

    const SequenceStart::Start started
        = SequenceStart::start(model->paste(), *x11.trust, selection.selectedClips(clips));
    ASSERT_EQ(started.outcome, SequenceStart::Outcome::starting);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.armed.isFinished(); }, 10000))
        << model->line().message().toStdString();
    EXPECT_FALSE(started.armed.isCanceled()) << model->line().message().toStdString();
    EXPECT_FALSE(model->paste().sequenceWanted());

    ASSERT_NO_FATAL_FAILURE(pasteEachStep(*edit, hud, threeTexts));
}

TEST_F(SequenceStartX11Test, WithoutTrustOrWithOneItemNothingIsArmed)
{
    FakeAccessibility untrusted;
    untrusted.trusted = false;
    const SequenceStart::Start one
        = SequenceStart::start(model->paste(), *x11.trust, { model->history().clips().at(0) });
    EXPECT_EQ(one.outcome, SequenceStart::Outcome::tooFew);
    const SequenceStart::Start unwatched = SequenceStart::start(model->paste(), untrusted, model->history().clips());
    EXPECT_EQ(unwatched.outcome, SequenceStart::Outcome::needsTrust);
    EXPECT_TRUE(model->paste().sequenceWanted()) << "the missing permission now names paste in sequence";
    ASSERT_TRUE(waitPastPostedEvents()); // anything either call set off has run
    EXPECT_TRUE(one.armed.isCanceled()) << "the shelf stays open";
    EXPECT_TRUE(unwatched.armed.isCanceled()) << "the shelf stays open";
    EXPECT_TRUE(model->paste().stack().isIdle());
}

} // namespace
