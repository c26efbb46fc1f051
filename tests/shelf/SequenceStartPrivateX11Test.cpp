// Paste in sequence started from the shelf's selection, on a private X server: the model arms the paste
// stack through the real X pasteboard and key stream, and the user's own Ctrl+V in a real X client pastes
// the selected items one after another.
#include "app/model/AppModel.h"
#include "app/prefs/Preferences.h"
#include "capture/DirectPaste.h"
#include "capture/PasteStack.h"
#include "platform/FutureReply.h"
#include "platform/QtScheduler.h"
#include "platform/freedesktop/ProcApplicationInfo.h"
#include "platform/x11/X11AccessibilityTrust.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11KeyStream.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11SyntheticKeys.h"
#include "shelf/SequenceStart.h"
#include "shelf/selection/ShelfSelection.h"
#include "store/HistoryStore.h"
#include "support/FakeAccessibility.h"
#include "support/FakeFrontApplication.h"
#include "support/FakeNotices.h"
#include "support/FakeSessionMonitor.h"
#include "support/FakeSettingsStore.h"
#include "support/FakeSoundPlayer.h"
#include "support/PrivateXServer.h"
#include "support/ShotChecks.h"
#include "support/TempDir.h"
#include "support/TestPrograms.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;
using namespace std::chrono_literals;

namespace {

ClipboardPayload textPayload(const QString& s)
{
    return ClipboardPayload({ { { QStringLiteral("public.utf8-plain-text"), s.toUtf8() } } });
}

class SequenceStartX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        auto b = X11Pasteboard::create({ x.display(), 2000ms });
        ASSERT_TRUE(b.has_value()) << b.error().toStdString();
        board = std::move(*b);
        auto p = X11KeyPoster::create(ownKeys, x.display());
        ASSERT_TRUE(p.has_value());
        poster = std::move(*p);
        auto s = X11KeyStream::create(ownKeys, x.display());
        ASSERT_TRUE(s.has_value());
        keys = std::move(*s);
        trust = std::make_unique<X11AccessibilityTrust>(x.display());
        auto opened = HistoryStore::open(dir.filePath(QStringLiteral("history.sqlite")), StorePolicy(2000, 1 << 28, 30))
                          .takeResult();
        ASSERT_TRUE(opened.has_value());
        store = std::move(*opened);
        direct = std::make_unique<DirectPaste>(scheduler, front, *trust, *poster, info);
        prefs = std::make_unique<Preferences>(defaults, sounds);
        model = std::make_unique<AppModel>(AppModel::Services { store.get(), *prefs, defaults, scheduler, *board, front,
                                               session, *trust, *keys, *poster, *direct, hud },
            false);
        // Three copies a second apart, the oldest first: the list shows the newest first.
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60);
        int i = 0;
        for (const char* text : { "one ", "two ", "three" })
            ASSERT_TRUE(store->insert(textPayload(text), "App", "app", start.addSecs(i++)).result().has_value());
        bool loaded = false;
        whenReady(model->history().refresh(false, true), model.get(), [&] { loaded = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded && model->history().clips().size() == 3; }, 10000));
    }
    void TearDown() override
    {
        model.reset();
        direct.reset();
    }

    RunningApplication appOf(PrivateXServer::LineEdit* edit)
    {
        return { QStringLiteral("velmo_lineedit_helper"), QStringLiteral("Line Edit"), x.pidOf(edit) };
    }

    PrivateXServer x;
    TempDir dir;
    QtScheduler scheduler;
    FakeSettingsStore defaults;
    FakeSoundPlayer sounds;
    FakeFrontApplication front;
    FakeSessionMonitor session;
    FakeNotices hud;
    ProcApplicationInfo info;
    std::shared_ptr<X11SyntheticKeys> ownKeys = std::make_shared<X11SyntheticKeys>();
    std::unique_ptr<X11Pasteboard> board;
    std::unique_ptr<X11KeyPoster> poster;
    std::unique_ptr<X11KeyStream> keys;
    std::unique_ptr<X11AccessibilityTrust> trust;
    std::unique_ptr<HistoryStore> store;
    std::unique_ptr<DirectPaste> direct;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<AppModel> model;
};

TEST_F(SequenceStartX11Test, SelectedItemsArriveOneByOneInCopyOrder)
{
    auto* edit = x.startLineEdit(lineEditHelperPath());
    ASSERT_TRUE(edit);
    front.front = appOf(edit);
    ASSERT_TRUE(trust->isTrusted()) << "the server offers XTEST and RECORD";

    // The user clicks the newest card and Shift-clicks the oldest.
    const QList<Clip>& clips = model->history().clips();
    ShelfSelection selection;
    selection.click(clips.at(0), {}, clips);
    selection.click(clips.at(2), { false, true, false, 1 }, clips);
    ASSERT_EQ(selection.selectedClips(clips).size(), 3);

    const SequenceStart::Start started = SequenceStart::start(model->paste(), *trust, selection.selectedClips(clips));
    ASSERT_EQ(started.outcome, SequenceStart::Outcome::starting);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.armed.isFinished(); }, 10000))
        << model->line().message().toStdString();
    EXPECT_FALSE(started.armed.isCanceled()) << model->line().message().toStdString();
    EXPECT_FALSE(model->paste().sequenceWanted());

    const struct {
        const char* text;
        const char* nextNotice;
    } steps[] = {
        { "one ", "Pasting in sequence · 2 of 3" },
        { "one two ", "Pasting in sequence · 3 of 3" },
        { "one two three", "Sequence finished" },
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(x.run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("ctrl+v") }));
        ASSERT_TRUE(edit->waitForText(step.text)) << edit->text.toStdString();
        // The next item is put on the clipboard a moment after the client read this one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return hud.last().content.title == step.nextNotice; }, 10000))
            << hud.last().content.title.toStdString();
    }
}

TEST_F(SequenceStartX11Test, WithoutTrustOrWithOneItemNothingIsArmed)
{
    FakeAccessibility untrusted;
    untrusted.trusted = false;
    const SequenceStart::Start one = SequenceStart::start(model->paste(), *trust, { model->history().clips().at(0) });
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
