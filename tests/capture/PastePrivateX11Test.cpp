#include "capture/ClipboardMonitor.h"
#include "capture/DirectPaste.h"
#include "capture/PasteStack.h"
#include "platform/x11/X11FrontApplication.h"
#include "support/FakeCaptureGate.h"
#include "support/FakeNotices.h"
#include "support/FakeScheduler.h"
#include "support/FakeSessionMonitor.h"
#include "support/PrivatePasteX11.h"
#include "support/TestImages.h"
#include "support/TestPayloads.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;
using namespace std::chrono_literals;

namespace {

ClipboardPayload picturePayload(const QByteArray& png)
{
    return ClipboardPayload({ { { QStringLiteral("public.png"), png } } });
}

// Direct paste, the clipboard monitor and the paste stack on the private server's real X11 parts.
class PasteX11Test : public ::testing::Test, protected PrivatePasteX11 {
public:
    void SetUp() override
    {
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        direct = std::make_unique<DirectPaste>(scheduler, front, *x11.trust, *x11.poster, info);
        monitor = std::make_unique<ClipboardMonitor>(*x11.board, scheduler, front, session, gate);
        stack = std::make_unique<PasteStack>(PasteStack::Services {
            *monitor, *x11.board, hud, *direct, *x11.keys, *x11.poster, front, *x11.trust, scheduler });
    }
    void TearDown() override
    {
        stack.reset();
        direct.reset();
        monitor.reset();
    }
    // A paste stack like the fixture's, on the test's own clock.
    PasteStack::Services stackServices(Scheduler& clock)
    {
        return { *monitor, *x11.board, hud, *direct, *x11.keys, *x11.poster, front, *x11.trust, clock };
    }
    // xclip pastes one target as the application in front (it stays the front application afterwards, so
    // that the report of its read counts once it arrives). Answers what it printed.
    QByteArray pasteAsFront(const QByteArray& target)
    {
        QProcess p;
        p.setProcessEnvironment(x.environment());
        p.start(QStringLiteral("xclip"),
            { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"), QStringLiteral("-t"),
                QString::fromLatin1(target) });
        EXPECT_TRUE(p.waitForStarted(10000));
        front.front = RunningApplication { QStringLiteral("xclip"), QStringLiteral("xclip"), p.processId() };
        EXPECT_TRUE(p.waitForFinished(20000));
        return p.readAllStandardOutput();
    }

    FakeSessionMonitor session;
    FakeCaptureGate gate;
    FakeNotices hud;
    std::unique_ptr<DirectPaste> direct;
    std::unique_ptr<ClipboardMonitor> monitor;
    std::unique_ptr<PasteStack> stack;
};

TEST_F(PasteX11Test, DirectPastePutsTheWrittenItemIntoTheFrontClient)
{
    auto* edit = startLineEdit();
    ASSERT_TRUE(edit);
    const RunningApplication app = appOf(edit);
    front.runningPids = { app.pid };
    front.front = app;
    ASSERT_TRUE(monitor->write(textPayload("from history"), false, false));
    QString outcome;
    direct->paste(app, 0, 120ms, {}).then(QtFuture::Launch::Sync, [&](bool posted) {
        outcome = posted ? "posted" : "failed";
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcome.isEmpty(); }, 10000));
    EXPECT_EQ(outcome, "posted");
    EXPECT_TRUE(edit->waitForText("from history"));
}

TEST_F(PasteX11Test, KilledTargetEndsAsFailedWithoutAPaste)
{
    auto* edit = startLineEdit();
    ASSERT_TRUE(edit);
    const RunningApplication app = appOf(edit);
    front.runningPids = { app.pid };
    QString outcome;
    direct->paste(app, 0, 0ms, {}).then(QtFuture::Launch::Sync, [&](bool posted) {
        outcome = posted ? "posted" : "failed";
    });
    edit->process->kill();
    edit->process->waitForFinished(5000);
    front.runningPids.clear(); // as the process table now tells
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcome.isEmpty(); }, 10000));
    EXPECT_EQ(outcome, "failed");
}

TEST_F(PasteX11Test, SequenceOfThreeTextsPastesThemInOrder)
{
    auto* edit = startLineEdit();
    ASSERT_TRUE(edit);
    front.front = appOf(edit);
    ASSERT_TRUE(stack->start(
        { { textPayload("one "), "one" }, { textPayload("two "), "two" }, { textPayload("three"), "three" } }));
    // The user's own Ctrl+V into the client each time; the next step follows 0.6 s later.
    ASSERT_NO_FATAL_FAILURE(pasteEachStep(*edit, hud, threeTexts));
    EXPECT_EQ(hud.last().content.subtitle, "3 items pasted");
    EXPECT_TRUE(stack->isIdle());
}

// A layout switched in the middle of a paste in sequence while Shift is held, and a character outside the layout
// typed by another client: the key stream keeps no Shift the user let go of, so each Ctrl+V pastes the next step.
TEST_F(PasteX11Test, ASequenceGoesOnAcrossKeymapChangesMadeWhileShiftIsHeld)
{
    auto* edit = startLineEdit();
    ASSERT_TRUE(edit);
    front.front = appOf(edit);
    QStringList heard;
    QObject receiver;
    QObject::connect(x11.keys.get(), &KeyStream::keyDown, &receiver, [&](const KeyEvent& e) { heard.append(e.text); });
    ASSERT_TRUE(stack->start(
        { { textPayload("one "), "one" }, { textPayload("two "), "two" }, { textPayload("three"), "three" } }));
    const auto xdotool = [&](const QStringList& args) { return x.run(QStringLiteral("xdotool"), args); };
    ASSERT_TRUE(xdotool({ "key", "ctrl+v" }));
    ASSERT_TRUE(edit->waitForText("one "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hud.last().content.title == "Pasting in sequence · 2 of 3"; }, 10000));

    // Shift goes down, the stream hears a key with it, the layout changes, the stream hears another, Shift
    // comes up.
    ASSERT_TRUE(xdotool({ "keydown", "shift" }));
    ASSERT_TRUE(xdotool({ "key", "a" }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.endsWith(QStringLiteral("A")); }, 10000));
    ASSERT_TRUE(x.run(QStringLiteral("setxkbmap"), { QStringLiteral("de") }));
    heard.clear();
    ASSERT_TRUE(xdotool({ "key", "b" }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.endsWith(QStringLiteral("B")); }, 10000));
    ASSERT_TRUE(xdotool({ "keyup", "shift" }));
    ASSERT_TRUE(edit->waitForText("one AB"));
    ASSERT_TRUE(xdotool({ "key", "ctrl+v" }));
    ASSERT_TRUE(edit->waitForText("one ABtwo ")) << edit->text.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hud.last().content.title == "Pasting in sequence · 3 of 3"; }, 10000));

    // Another client types a character the layout lacks (mapping a spare key for it), and the first layout
    // comes back.
    ASSERT_TRUE(xdotool({ "type", "€" }));
    ASSERT_TRUE(x.run(QStringLiteral("setxkbmap"), { QStringLiteral("us") }));
    ASSERT_TRUE(edit->waitForText("one ABtwo €"));
    ASSERT_TRUE(xdotool({ "key", "ctrl+v" }));
    ASSERT_TRUE(edit->waitForText("one ABtwo €three")) << edit->text.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hud.last().content.title == "Sequence finished"; }, 10000));
    QObject::disconnect(x11.keys.get(), nullptr, &receiver, nullptr);
}

TEST_F(PasteX11Test, OnlyTheFrontClientsReadsMoveAReadDrivenSequence)
{
    auto* edit = startLineEdit();
    ASSERT_TRUE(edit);
    front.front = appOf(edit);
    // The clock is the test's: a step that moves waits on it.
    FakeScheduler clock;
    PasteStack timed(stackServices(clock));
    ASSERT_TRUE(timed.offerFirst(
        { textPayload("first"), textPayload("second") }, textPayload("first second"), front.front, false));
    // Another program reads every new copy: the step stays. Our own read is answered after the other's, so a
    // report of that would be on its way by then: nothing waits to move the step.
    ASSERT_TRUE(x.run(QStringLiteral("xclip"), { "-o", "-selection", "clipboard" }));
    EXPECT_TRUE(x11.board->open()->items().has_value());
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.pendingCount(), 0u);
    EXPECT_EQ(timed.index(), 0);
    ASSERT_TRUE(x.run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("ctrl+v") }));
    ASSERT_TRUE(edit->waitForText("first"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingCount() == 1; }, 10000));
    clock.advance(PasteStack::textReadDelay);
    EXPECT_EQ(timed.index(), 1);
    ASSERT_TRUE(x.run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("ctrl+v") }));
    ASSERT_TRUE(edit->waitForText("firstsecond"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingCount() == 1; }, 10000));
    clock.advance(PasteStack::textReadDelay);
    ASSERT_TRUE(QTest::qWaitFor([this] { return hud.last().content.title == "2 items pasted"; }, 10000));
}

TEST_F(PasteX11Test, ReadDrivenPicturesMoveOnForAClientThatAsksOnlyForTheImage)
{
    const QList<QByteArray> pictures { pngOf(30, 20, qRgb(200, 30, 30)), pngOf(40, 25, qRgb(30, 200, 30)),
        pngOf(50, 35, qRgb(30, 30, 200)) };
    QList<ClipboardPayload> steps;
    for (const QByteArray& png : pictures)
        steps.append(picturePayload(png));
    ASSERT_TRUE(stack->offerFirst(steps, picturePayload(pictures.last()), std::nullopt, false));
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k + 1);
        // Like an image editor's paste: the image and nothing else.
        const QByteArray pasted = pasteAsFront("image/png");
        EXPECT_EQ(pasted, pictures[k]);
        EXPECT_EQ(QImage::fromData(pasted, "PNG").size(), QImage::fromData(pictures[k], "PNG").size());
        if (k < 2) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return stack->index() == k + 1; }, 10000)) << stack->index();
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return hud.last().content.title == "3 items pasted"; }, 10000))
        << hud.last().content.title.toStdString();
    EXPECT_FALSE(stack->isReadDriven());
    EXPECT_TRUE(stack->hasHandoff());
}

TEST_F(PasteX11Test, EachKindOfStepMovesOnWithItsOwnReadAndNotWithAListOfTargets)
{
    // The clock is the test's: after a read is reported, the next step follows exactly its wait.
    FakeScheduler clock;
    PasteStack timed(stackServices(clock));
    const QByteArray png = pngOf(24, 16, qRgb(90, 90, 250));
    const QByteArray fileUrl = "file:///tmp/velmo%20picture.png";
    struct Step {
        const char* name;
        ClipboardPayload payload;
        QByteArray target;
        QByteArray expected;
        Scheduler::Duration wait;
    };
    const QList<Step> steps {
        { "text", textPayload("one"), "UTF8_STRING", "one", PasteStack::textReadDelay },
        { "file", ClipboardPayload({ { { QStringLiteral("public.file-url"), fileUrl } } }), "text/uri-list", fileUrl,
            PasteStack::otherReadDelay },
        { "picture", picturePayload(png), "image/png", png, PasteStack::otherReadDelay },
    };
    QList<ClipboardPayload> payloads;
    for (const Step& step : steps)
        payloads.append(step.payload);
    ASSERT_TRUE(timed.offerFirst(payloads, textPayload("whole"), std::nullopt, false));
    for (int i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(step.name);
        // The front client asks only which targets there are. Our own read handle is answered after it, so
        // a report of its question would be on its way by then: none counts.
        EXPECT_TRUE(pasteAsFront("TARGETS").contains(step.target));
        EXPECT_TRUE(x11.board->open()->items().has_value());
        QCoreApplication::processEvents();
        EXPECT_EQ(clock.pendingCount(), 0u);

        EXPECT_EQ(pasteAsFront(step.target), step.expected);
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingCount() == 1; }, 10000));
        clock.advance(step.wait - std::chrono::milliseconds(1));
        EXPECT_EQ(timed.index(), i);
        clock.advance(std::chrono::milliseconds(1));
        if (i + 1 < steps.size()) {
            EXPECT_EQ(timed.index(), i + 1);
        }
    }
    EXPECT_EQ(hud.last().content.title, "3 items pasted");
    EXPECT_FALSE(timed.isReadDriven());
}

TEST_F(PasteX11Test, TargetThatNeverComesToTheFrontEndsAsFailed)
{
    auto* edit = startLineEdit();
    ASSERT_TRUE(edit);
    edit->text.clear();
    ASSERT_TRUE(x.copy(QStringLiteral("stale")));
    // The real front-application probe: without a window manager no window is ever made active.
    auto realFront = X11FrontApplication::create(x.display());
    ASSERT_TRUE(realFront.has_value());
    DirectPaste realDirect(scheduler, **realFront, *x11.trust, *x11.poster, info);
    QString outcome;
    realDirect.paste(appOf(edit), 0, 0ms, {}).then(QtFuture::Launch::Sync, [&](bool posted) {
        outcome = posted ? "posted" : "failed";
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcome.isEmpty(); }, 20000));
    EXPECT_EQ(outcome, "failed");
    // A key typed after: the line edit takes keys in order, so a paste posted before it would show first.
    ASSERT_TRUE(x.run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("z") }));
    EXPECT_TRUE(edit->waitForText("z")) << "something was pasted: " << edit->text.toStdString();
}

} // namespace
