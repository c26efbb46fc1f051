/*
 * Drives the paste code end to end against a private X server: a test puts text on a real X
 * pasteboard, a real or posted Ctrl+V reaches a line edit helper process, and the text that
 * arrives there is compared. The fixture wires one monitor, one DirectPaste and one PasteStack to
 * the same board, scheduler and fake front application, so a test sets the front state before it
 * starts a paste. Results come through callbacks, notices and the helper's text, so each test runs
 * the Qt event loop until they arrive or a time limit passes.
 */
#include "capture/ClipboardMonitor.h"
#include "capture/DirectPaste.h"
#include "capture/PasteStack.h"
#include "platform/QtScheduler.h"
#include "platform/x11/ProcApplicationInfo.h"
#include "platform/x11/X11AccessibilityTrust.h"
#include "platform/x11/X11FrontApplication.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11KeyStream.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11SyntheticKeys.h"
#include "support/FakeFrontApplication.h"
#include "support/FakeNotices.h"
#include "support/FakeSessionMonitor.h"
#include "support/PrivateXServer.h"

#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;
using namespace std::chrono_literals;

namespace {

const QString helperPath = QStringLiteral(VELMO_BINARY_DIR "/tests/platform/x11/velmo_lineedit_helper");

ClipboardPayload textPayload(const QString& s)
{
    return ClipboardPayload({ { { QStringLiteral("public.utf8-plain-text"), s.toUtf8() } } });
}

// The real X pasteboard, key poster and key stream on a private server; the front application is told by the
// test (there is no window manager).
class PasteX11Test : public ::testing::Test {
public:
    // A failed assertion here keeps the test body from running, though TearDown still runs. The
    // order follows the constructors: the monitor needs the board, and the stack is built last
    // from all the others.
    void SetUp() override
    {
        ASSERT_TRUE(x.isValid());
        auto b = X11Pasteboard::create({ x.display(), 2000ms });
        ASSERT_TRUE(b.has_value()) << b.error().toStdString();
        board = std::move(*b);
        // The poster and the key stream created below receive the same ownKeys object, so both
        // work on one shared state.
        auto p = X11KeyPoster::create(ownKeys, x.display());
        ASSERT_TRUE(p.has_value());
        poster = std::move(*p);
        auto s = X11KeyStream::create(ownKeys, x.display());
        ASSERT_TRUE(s.has_value());
        keys = std::move(*s);
        trust = std::make_unique<X11AccessibilityTrust>(x.display());
        monitor = std::make_unique<ClipboardMonitor>(*board, scheduler, front, session);
        direct = std::make_unique<DirectPaste>(scheduler, front, *trust, *poster, info);
        stack = std::make_unique<PasteStack>(
            PasteStack::Services { *monitor, *board, hud, *direct, *keys, *poster, front, *trust, scheduler });
    }
    // Takes the objects down users first: the stack was built on direct and monitor, so it goes
    // before them. After a SetUp that stopped early the pointers are still null and reset does
    // nothing.
    void TearDown() override
    {
        stack.reset();
        direct.reset();
        monitor.reset();
    }
    RunningApplication appOf(PrivateXServer::LineEdit* edit)
    {
        return { QStringLiteral("velmo_lineedit_helper"), QStringLiteral("Line Edit"), x.pidOf(edit) };
    }

    // Declared first and so destroyed last: the board, poster, key stream and trust opened on its
    // display are gone before the server is.
    PrivateXServer x;
    QtScheduler scheduler;
    FakeFrontApplication front;
    FakeSessionMonitor session;
    FakeNotices hud;
    ProcApplicationInfo info;
    std::shared_ptr<X11SyntheticKeys> ownKeys = std::make_shared<X11SyntheticKeys>();
    std::unique_ptr<X11Pasteboard> board;
    std::unique_ptr<X11KeyPoster> poster;
    std::unique_ptr<X11KeyStream> keys;
    std::unique_ptr<X11AccessibilityTrust> trust;
    std::unique_ptr<ClipboardMonitor> monitor;
    std::unique_ptr<DirectPaste> direct;
    std::unique_ptr<PasteStack> stack;
};

TEST_F(PasteX11Test, DirectPastePutsTheWrittenItemIntoTheFrontClient)
{
    auto* edit = x.startLineEdit(helperPath);
    ASSERT_TRUE(edit);
    const RunningApplication app = appOf(edit);
    front.runningPids = { app.pid };
    front.front = app;
    // The item has to be on the pasteboard before paste is called, since paste itself is given no
    // content.
    ASSERT_TRUE(monitor->write(textPayload("from history"), false, false));
    QString outcome;
    // Both callbacks write to the local outcome, so the test has to stay in scope until one of
    // them has run; the wait below sees to that.
    direct->paste(
        app, 0, 120ms, {}, [&] { outcome = "posted"; }, [&] { outcome = "failed"; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcome.isEmpty(); }, 10000));
    EXPECT_EQ(outcome, "posted");
    EXPECT_TRUE(edit->waitForText("from history"));
}

TEST_F(PasteX11Test, KilledTargetEndsAsFailedWithoutAPaste)
{
    auto* edit = x.startLineEdit(helperPath);
    ASSERT_TRUE(edit);
    const RunningApplication app = appOf(edit);
    front.runningPids = { app.pid };
    QString outcome;
    // The target is alive when the paste is requested and dies before the event loop runs again,
    // so its end falls between the request and the outcome.
    direct->paste(
        app, 0, 0ms, {}, [&] { outcome = "posted"; }, [&] { outcome = "failed"; });
    edit->process->kill();
    edit->process->waitForFinished(5000);
    front.runningPids.clear(); // as the process table now tells
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcome.isEmpty(); }, 10000));
    EXPECT_EQ(outcome, "failed");
}

TEST_F(PasteX11Test, SequenceOfThreeTextsPastesThemInOrder)
{
    auto* edit = x.startLineEdit(helperPath);
    ASSERT_TRUE(edit);
    front.front = appOf(edit);
    ASSERT_TRUE(stack->start(
        { { textPayload("one "), "one" }, { textPayload("two "), "two" }, { textPayload("three"), "three" } }));
    // The helper's text accumulates: after step two it is "one " plus "two ". The trailing blanks
    // belong to the items, and the notice named in each row is the one shown after that paste.
    const struct {
        QString text;
        QString nextNotice;
    } steps[] = {
        { "one ", "Pasting in sequence · 2 of 3" },
        { "one two ", "Pasting in sequence · 3 of 3" },
        { "one two three", "Sequence finished" },
    };
    for (const auto& step : steps) {
        // The user's own Ctrl+V into the client; the next step follows 0.6 s later.
        ASSERT_TRUE(x.run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("ctrl+v") }));
        ASSERT_TRUE(edit->waitForText(step.text)) << edit->text.toStdString();
        // Waiting for the notice keeps the next key press from coming before the stack has moved
        // on, which would paste the same item twice.
        ASSERT_TRUE(QTest::qWaitFor([&] { return hud.last().content.title == step.nextNotice; }, 10000))
            << hud.last().content.title.toStdString();
    }
    EXPECT_EQ(hud.last().content.subtitle, "3 items pasted");
    EXPECT_TRUE(stack->isIdle());
}

TEST_F(PasteX11Test, OnlyTheFrontClientsReadsMoveAReadDrivenSequence)
{
    auto* edit = x.startLineEdit(helperPath);
    ASSERT_TRUE(edit);
    front.front = appOf(edit);
    ASSERT_TRUE(stack->offerFirst(
        { textPayload("first"), textPayload("second") }, textPayload("first second"), front.front, false));
    // Another program reads every new copy: the step stays.
    ASSERT_TRUE(x.run(QStringLiteral("xclip"), { "-o", "-selection", "clipboard" }));
    // Nothing signals that a step did not happen, so the test leaves half a second in which a
    // wrong advance would show.
    QTest::qWait(500);
    EXPECT_EQ(stack->index(), 0);
    ASSERT_TRUE(x.run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("ctrl+v") }));
    ASSERT_TRUE(edit->waitForText("first"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return stack->index() == 1; }, 10000));
    ASSERT_TRUE(x.run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("ctrl+v") }));
    // There is no blank between the words, which tells two separate pastes from a paste of the
    // joined text "first second".
    ASSERT_TRUE(edit->waitForText("firstsecond"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return hud.last().content.title == "2 items pasted"; }, 10000));
}

TEST_F(PasteX11Test, TargetThatNeverComesToTheFrontEndsAsFailed)
{
    auto* edit = x.startLineEdit(helperPath);
    ASSERT_TRUE(edit);
    edit->text.clear();
    // Gives a wrongly sent Ctrl+V something visible to insert; with an empty clipboard the final
    // check would pass either way.
    ASSERT_TRUE(x.copy(QStringLiteral("stale")));
    // The real front-application probe: without a window manager no window is ever made active.
    auto realFront = X11FrontApplication::create(x.display());
    ASSERT_TRUE(realFront.has_value());
    DirectPaste realDirect(scheduler, **realFront, *trust, *poster, info);
    QString outcome;
    realDirect.paste(
        appOf(edit), 0, 0ms, {}, [&] { outcome = "posted"; }, [&] { outcome = "failed"; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcome.isEmpty(); }, 20000));
    EXPECT_EQ(outcome, "failed");
    // The pause and the pump come before the check so that a paste arriving after the failed
    // outcome would still be seen.
    QTest::qWait(200);
    edit->pump();
    EXPECT_TRUE(edit->text.isEmpty()); // nothing was pasted
}

} // namespace
