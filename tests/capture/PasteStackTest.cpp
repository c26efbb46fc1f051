/*
 * Drives a paste stack over fakes and checks what each step leaves on the pasteboard, which notice
 * shows and which log messages appear. Tests start or arm a sequence, feed it key presses, reads,
 * copies or application switches, and move a fake clock, so the waits between steps can be checked
 * to the millisecond. The rig holds the fakes and the objects under test wired together; a test
 * uses the fixture's rig, or builds a fresh one where a case would leave state behind. Time should
 * go through the rig's own stepping, since posted keystrokes answer through the event loop and not
 * through the clock.
 */
#include "capture/PasteStack.h"
#include "capture/ClipboardMonitor.h"
#include "capture/DirectPaste.h"
#include "support/FakeAccessibility.h"
#include "support/FakeApplicationInfo.h"
#include "support/FakeCaptureGate.h"
#include "support/FakeFrontApplication.h"
#include "support/FakeKeyPoster.h"
#include "support/FakeKeyStream.h"
#include "support/FakeNotices.h"
#include "support/FakePasteboard.h"
#include "support/FakeScheduler.h"
#include "support/FakeSessionMonitor.h"
#include "support/TestPayloads.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;
using namespace std::chrono_literals;

namespace {

// Reads and user copies in the rig share this type, so a copied text is found again by a reader of
// plain text.
const QString textType = QStringLiteral("public.utf8-plain-text");

// Marker data, not a decodable picture. The tag is the last byte, so tests tell steps apart with
// onBoard().right(1): images(3) ends in 1, 2 and 3, and the whole is tagged w.
ClipboardPayload imagePayload(char tag)
{
    // The hex escape ends at P, which is no hex digit, so the data is the byte 0x89, then PNG-,
    // then the tag.
    return ClipboardPayload({ { { QStringLiteral("public.png"), QByteArray("\x89PNG-") + tag } } });
}

// Collects the messages of the paste category.
class LogCapture {
public:
    // The message handler is process-wide. When a test builds its own rig inside the fixture, the
    // newer capture takes over s_current, so the messages land in that rig's logs and the test has
    // to look there.
    LogCapture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("app.velmo.paste*=true"));
        // Set before the handler is installed, so the first message to arrive already has a place
        // to go.
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        // The handler goes back first; only then is the pointer it uses cleared.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    // Compares whole messages, not parts of them: an expected text must match the logged line
    // exactly.
    bool contains(const QString& message) const { return messages.contains(message); }
    QStringList messages;

private:
    // Static because Qt takes a plain function pointer, which is why the capture is reached
    // through s_current. Messages of other categories are dropped here, not handed to the previous
    // handler, so they don't show while a capture is installed.
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        // The category can be null, so it is tested before the comparison. The prefix match takes
        // in subcategories too, like the wildcard in the filter rule.
        if (s_current && context.category && QByteArray(context.category).startsWith("app.velmo.paste"))
            s_current->messages.append(message);
    }
    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// Paste in sequence on fakes, with a real clipboard monitor over the fake pasteboard.
class PasteStackRig {
public:
    // Runs after all members exist, so the applications declared below the stack can already be
    // used here.
    PasteStackRig()
    {
        // The four applications count as running, so a paste fails for a missing process only
        // where a test removes the pid.
        front.runningPids = { browser.pid, editor.pid, viewer.pid, manager.pid };
        front.front = browser;
        monitor.setEnabled(true);
        // Counts silent ends as well as shown ones: a start that replaces a sequence adds one too.
        QObject::connect(&stack, &PasteStack::finished, &stack, [this] { ++finishes; });
        info.executables = {};
        // Browsers and the viewer take one file per paste.
        stack.takesOneFilePerPaste = [this](const std::optional<RunningApplication>& app) {
            // No application answers false. Browser (100) and viewer (400) take one file; editor
            // (200) and manager (300) are ordinary, which decides what a handoff writes for them.
            return app && (app->pid == browser.pid || app->pid == viewer.pid);
        };
    }

    // What a reader of plain text gets from the pasteboard now (promised data included), without reporting.
    QString onBoard()
    {
        // Looks at the first item alone and tries three sources in order: plain text stored there,
        // plain text promised by the provider, then the first other representation. An empty board
        // gives an empty string.
        const QList<PasteboardItem> items = board.currentItems();
        if (items.isEmpty())
            return {};
        for (const Representation& rep : items[0].representations)
            if (rep.type == textType)
                return QString::fromUtf8(rep.data);
        // Calls the provider directly instead of going through readAs, so looking at the board
        // doesn't move a read-driven sequence on.
        if (items[0].promisedTypes.contains(textType) && items[0].provider) {
            const QByteArray promised = items[0].provider(textType);
            // An empty answer counts as no text, and the search falls through to the stored data,
            // such as a picture's bytes.
            if (!promised.isEmpty())
                return QString::fromUtf8(promised);
        }
        // The transient marker has no data of its own and would hide the picture behind it.
        // Latin-1 turns each byte into one character, which keeps the tag last.
        for (const Representation& rep : items[0].representations)
            if (rep.type != QLatin1String("org.nspasteboard.TransientType"))
                return QString::fromLatin1(rep.data);
        return {};
    }
    // The application `app` reads the plain text of the first item, as a paste into it does.
    void readBy(const RunningApplication& app) { board.readAs(0, textType, app.pid); }
    // A target that asks for the image alone, without the text. The pid is what lets the stack
    // tell its target's reads from those of other programs.
    void readImageBy(const RunningApplication& app) { board.readAs(0, QStringLiteral("public.png"), app.pid); }
    // Goes straight to the board and not through the monitor, so the stack meets it as somebody
    // else's copy.
    void userCopies(const QString& s) { board.copy({ { { textType, s.toUtf8() } } }); }
    // Key code 55 is also the pasting key in the ordinary cases below, so text and key agree for
    // this event.
    static KeyEvent ctrlV(KeyModifiers extra = {}) { return FakeKeyStream::key("v", KeyModifier::ctrl | extra, 55); }
    static KeyEvent escape(KeyModifiers mods = {}) { return FakeKeyStream::namedKey(Keysym::escape, mods, 9); }
    // Steps with labels, for start(), whose notices name the next label. texts() below gives the
    // same payloads bare, for paste all and the read-driven sequence. Numbering starts at 1, so
    // "step 2" is index 1.
    QList<PasteStep> textSteps(int n)
    {
        QList<PasteStep> steps;
        for (int i = 1; i <= n; ++i)
            steps.append({ textPayload(QStringLiteral("step %1").arg(i)), QStringLiteral("label %1").arg(i) });
        return steps;
    }
    static QList<ClipboardPayload> texts(int n)
    {
        QList<ClipboardPayload> steps;
        for (int i = 1; i <= n; ++i)
            steps.append(textPayload(QStringLiteral("step %1").arg(i)));
        return steps;
    }
    // Tags are single digits, so this holds up to n = 9; a tenth step would get a colon.
    static QList<ClipboardPayload> images(int n)
    {
        QList<ClipboardPayload> steps;
        for (int i = 1; i <= n; ++i)
            steps.append(imagePayload(char('0' + i)));
        return steps;
    }
    NoticeContent lastNotice() const { return hud.last().content; }
    // Lets `time` pass as the program's event loop would: the clock moves a millisecond at a time, and what was
    // posted meanwhile (the answer of a posted keystroke) is delivered between the ticks.
    void pass(Scheduler::Duration time)
    {
        // Delivers what was posted before the call, so that an answer already due is not held back
        // by the first tick.
        QCoreApplication::sendPostedEvents();
        // One large advance would run the due timers before any posted answer arrived, and a wait
        // that begins with such an answer would start too late. pass(0ms) just delivers events; a
        // fraction of a millisecond is rounded up to a full tick.
        for (Scheduler::Duration done { 0 }; done < time; done += 1ms) {
            scheduler.advance(1ms);
            QCoreApplication::sendPostedEvents();
        }
    }

    // Declared first, so it is built before the stack and outlives it; messages from the stack's
    // construction and destruction are caught as well.
    LogCapture logs;
    FakePasteboard board;
    FakeScheduler scheduler;
    FakeFrontApplication front;
    FakeSessionMonitor session;
    FakeCaptureGate gate;
    // Declaration order matters from here to the stack: each object is built from the ones above
    // it and is destroyed before them.
    ClipboardMonitor monitor { board, scheduler, front, session, gate };
    FakeNotices hud;
    FakeKeyStream keys;
    FakeKeyPoster poster;
    FakeAccessibility trust;
    FakeApplicationInfo info;
    DirectPaste direct { scheduler, front, trust, poster, info };
    PasteStack stack { { monitor, board, hud, direct, keys, poster, front, trust, scheduler } };
    RunningApplication browser { QStringLiteral("firefox"), QStringLiteral("Firefox"), 100 };
    RunningApplication editor { QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), 200 };
    // Has no name on purpose: texts about it fall back to "?" in the log and "this app" in a
    // notice.
    RunningApplication viewer { QStringLiteral("chromium"), QString(), 400 };
    // Plays the clipboard tool whose reads must not count as a paste.
    RunningApplication manager { QStringLiteral("clipman"), QStringLiteral("Clipboard Manager"), 300 };
    int finishes = 0;
};

class PasteStackTest : public ::testing::Test, public PasteStackRig { };

// ---- key-driven sequence ----

TEST_F(PasteStackTest, KeyDrivenSequenceAdvancesOneStepPerCountedPaste)
{
    ASSERT_TRUE(stack.start(textSteps(3)));
    EXPECT_TRUE(stack.isKeyDriven());
    EXPECT_EQ(onBoard(), "step 1");
    EXPECT_EQ(hud.last(),
        (FakeNotices::Shown {
            { "Ready · press Ctrl+V to paste 1 of 3", "Next: “label 1” · esc stops", "square.stack.3d.up.fill" },
            std::nullopt }));
    EXPECT_EQ(monitor.write(textPayload("x"), false, false), true); // sanity: writes go through the monitor
    ASSERT_TRUE(stack.start(textSteps(3))); // restart after that foreign write

    // Two Ctrl+V within the pacing window paste the same step twice and advance once.
    keys.type(ctrlV());
    pass(400ms);
    keys.type(ctrlV());
    // The second press restarts the 600 ms wait. It came at 400 ms, so at 999 ms the first step
    // still stands, and the next one follows at 1000 ms.
    pass(599ms);
    EXPECT_EQ(onBoard(), "step 1");
    pass(1ms);
    EXPECT_EQ(onBoard(), "step 2");
    EXPECT_EQ(lastNotice(),
        (NoticeContent { "Pasting in sequence · 2 of 3", "Next: “label 2” · esc stops", "square.stack.3d.up.fill" }));

    keys.type(ctrlV());
    pass(600ms);
    EXPECT_EQ(onBoard(), "step 3");
    keys.type(ctrlV());
    pass(600ms);
    EXPECT_EQ(hud.last(),
        (FakeNotices::Shown { { "Sequence finished", "3 items pasted", "checkmark.circle.fill" }, 1900ms }));
    EXPECT_TRUE(stack.isIdle());
    EXPECT_EQ(keys.keyObserverCount(), 0);
    EXPECT_EQ(finishes, 3); // two silent stops of the starts, then the finish
    // The last step stays on the board after the finish, still with its empty transient marker.
    EXPECT_TRUE(board.currentItems().first().representations.contains(
        Representation { QStringLiteral("org.nspasteboard.TransientType"), {} }));
}

TEST_F(PasteStackTest, KeyDrivenSequenceOfOneStep)
{
    // The last step has its wait as well: the finish notice comes 600 ms after the press. Its
    // count is worded in the singular for one item.
    ASSERT_TRUE(stack.start(textSteps(1)));
    keys.type(ctrlV());
    pass(600ms);
    EXPECT_EQ(lastNotice(), (NoticeContent { "Sequence finished", "1 item pasted", "checkmark.circle.fill" }));
}

TEST_F(PasteStackTest, OnlyCtrlVCountsAsPaste)
{
    struct Case {
        const char* name;
        KeyEvent key;
        bool counts;
    };
    // For another layout: the text is not v, but the key code is the one a paste would press, and
    // that is enough to count.
    KeyEvent dvorakKey = FakeKeyStream::key(".", KeyModifier::ctrl, 60); // the pasting key types "." here
    KeyEvent noText = FakeKeyStream::key("", KeyModifier::ctrl, 55);
    const Case cases[] = {
        { "Ctrl+V", ctrlV(), true },
        { "Ctrl+V with Caps Lock", ctrlV(KeyModifier::capsLock), true },
        { "Ctrl+Shift+V", ctrlV(KeyModifier::shift), false },
        { "Ctrl+Alt+V", ctrlV(KeyModifier::alt), false },
        { "Super+Ctrl+V", ctrlV(KeyModifier::super), false },
        { "V alone", FakeKeyStream::key("v", {}, 55), false },
        { "Ctrl on the paste key whose text is not v", dvorakKey, true },
        { "Ctrl on the paste key without text", noText, true },
        { "Ctrl+C", FakeKeyStream::key("c", KeyModifier::ctrl, 54), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pasting key is 60 for the "." case and 55 for the others. Ctrl+C, with text c and
        // code 54, matches by neither text nor key.
        poster.pasteKey = c.key.keycode == 60 ? 60 : 55;
        // A start ends the sequence of the case before it and writes step 1 again, so a case that
        // did not advance leaves nothing over.
        ASSERT_TRUE(stack.start(textSteps(2)));
        keys.type(c.key);
        pass(600ms);
        EXPECT_EQ(onBoard(), c.counts ? "step 2" : "step 1");
    }
}

TEST_F(PasteStackTest, KeyDrivenSequenceEnds)
{
    struct Case {
        const char* name;
        std::function<void(PasteStackRig&)> act;
        NoticeContent notice;
    };
    const Case cases[] = {
        { "Escape, whatever modifiers", [](PasteStackRig& t) { t.keys.type(escape(KeyModifier::shift)); },
            { "Sequence stopped", "1 pasted", "square.stack.3d.up.slash" } },
        { "Ctrl+V after the user copied",
            [](PasteStackRig& t) {
                // The copy comes before the press, so that press would paste the user's own text
                // and must not count as a step.
                t.userCopies("mine");
                t.keys.type(ctrlV());
            },
            { "Sequence stopped", "You copied something else", "square.stack.3d.up.slash" } },
        { "a copy during the wait",
            [](PasteStackRig& t) {
                // Here the press is counted first and the copy falls into the 600 ms wait; the
                // next step must not overwrite it.
                t.keys.type(ctrlV());
                t.userCopies("mine");
            },
            { "Sequence stopped", "You copied something else", "square.stack.3d.up.slash" } },
        { "a refused write of the next step",
            [](PasteStackRig& t) {
                // The press still pastes step 2, which is already on the board. What gets refused
                // is step 3 after the wait, so the notice says 2 pasted.
                t.board.acceptWrites = false;
                t.keys.type(ctrlV());
            },
            { "Sequence stopped", "2 pasted", "square.stack.3d.up.slash" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PasteStackRig& t = *this;
        t.board.acceptWrites = true;
        ASSERT_TRUE(t.stack.start(textSteps(3)));
        // Brings each case to the same point: one step pasted and step 2 on the board. Escape
        // there therefore reports 1 pasted.
        t.keys.type(ctrlV());
        t.pass(600ms);
        c.act(t);
        t.pass(600ms);
        EXPECT_EQ(t.lastNotice(), c.notice);
        EXPECT_EQ(t.hud.last().duration, 1900ms);
        EXPECT_TRUE(t.stack.isIdle());
        EXPECT_EQ(t.keys.keyObserverCount(), 0);
        // Nothing written after the end: the user's copy (or the last step) stays.
        const QString before = t.onBoard();
        t.keys.type(ctrlV());
        t.pass(1s);
        EXPECT_EQ(t.onBoard(), before);
    }
}

TEST_F(PasteStackTest, KeyDrivenStartRefusals)
{
    EXPECT_FALSE(stack.start({}));
    trust.trusted = false;
    EXPECT_FALSE(stack.start(textSteps(2)));
    // An untrusted start asks for the permission once and shows no notice; arming paste all,
    // tested further down, doesn't ask.
    EXPECT_EQ(trust.requests, 1);
    EXPECT_TRUE(hud.shown.isEmpty());
    stack.requiresTrust = false;
    EXPECT_TRUE(stack.start(textSteps(2)));

    // A refused first write would leave old contents for the first Ctrl+V: the sequence does not start.
    board.acceptWrites = false;
    // The sequence started just above is still running when this start is refused, and the stack
    // is idle afterwards: a failed start does not bring the earlier one back.
    EXPECT_FALSE(stack.start(textSteps(2)));
    EXPECT_TRUE(stack.isIdle());
    EXPECT_EQ(lastNotice(), (NoticeContent { "Sequence stopped", "0 pasted", "square.stack.3d.up.slash" }));
}

TEST_F(PasteStackTest, WithoutAKeyStreamTheSequenceNeverAdvances)
{
    keys.available = false;
    // Starting doesn't depend on the key stream: the first step is written and the answer is true.
    // Time alone then moves nothing.
    ASSERT_TRUE(stack.start(textSteps(2)));
    pass(5s);
    EXPECT_EQ(onBoard(), "step 1");
}

TEST_F(PasteStackTest, NewStartEndsThePreviousSequenceSilently)
{
    ASSERT_TRUE(stack.start(textSteps(3)));
    // Leaves a wait pending in the old sequence. If the new start did not void it, it would run
    // out at 600 ms and put "other 2" on the board within the second that passes below.
    keys.type(ctrlV());
    QList<PasteStep> other { { textPayload("other"), "o" }, { textPayload("other 2"), "o2" } };
    ASSERT_TRUE(stack.start(other));
    pass(1s);
    EXPECT_EQ(onBoard(), "other");
    for (const auto& shown : hud.shown)
        EXPECT_NE(shown.content.title, "Sequence stopped");
}

TEST_F(PasteStackTest, StopWhileIdleCountsTheRunAndDropsTheOffer)
{
    // An offer alone, with no sequence running, so the stop below meets an idle stack.
    stack.armHandoff(texts(2), textPayload("whole"), editor);
    const int run = stack.runCounter();
    stack.stop(false);
    // The number goes up even when nothing ran, so a callback that remembers the old run can be
    // told apart.
    EXPECT_EQ(stack.runCounter(), run + 1);
    EXPECT_FALSE(stack.hasHandoff());
    EXPECT_EQ(lastNotice(), (NoticeContent { "Sequence stopped", "0 pasted", "square.stack.3d.up.slash" }));
    // The stop is not logged, as there was no run to end. filter() matches parts of a message,
    // unlike contains() on the capture.
    EXPECT_TRUE(logs.messages.filter("stop (").isEmpty());
}

// ---- paste all ----

TEST_F(PasteStackTest, PasteAllOfTextStepsFollowsTheTargetsReads)
{
    // The browser reads what it pastes; its reads shorten the wait to 0.15 s.
    poster.onPost = [this](const FakeKeyPoster::Stroke&) { readBy(browser); };
    ASSERT_TRUE(stack.startPastingAll(texts(3), textPayload("whole"), browser, false));
    EXPECT_TRUE(stack.pastesAll());
    EXPECT_TRUE(hud.shown.isEmpty());
    EXPECT_TRUE(logs.contains("paste all armed: 3 steps, first types public.utf8-plain-text"));

    readBy(browser); // the user's own Ctrl+V into the browser
    keys.type(ctrlV());
    EXPECT_TRUE(stack.isRunning());
    EXPECT_EQ(lastNotice(), (NoticeContent { "Pasting 3 items", "esc stops", "square.stack.3d.up.fill" }));
    EXPECT_TRUE(logs.contains("first card pasted into Firefox, 2 to go"));

    pass(150ms);
    EXPECT_EQ(onBoard(), "step 2");
    // The user's own press pasted the first card, so three steps need two posted keystrokes: step
    // 2 at 150 ms and step 3 at 300 ms. The finish follows at 450 ms.
    EXPECT_EQ(poster.pasteCount(), 1);
    EXPECT_TRUE(logs.contains("step 2/3 written: public.utf8-plain-text"));
    pass(150ms);
    EXPECT_EQ(poster.pasteCount(), 2);
    pass(150ms);
    EXPECT_EQ(hud.last(), (FakeNotices::Shown { { "3 items pasted", "", "checkmark.circle.fill" }, 1900ms }));
    EXPECT_TRUE(stack.isIdle());
    EXPECT_EQ(keys.keyObserverCount(), 0);
    EXPECT_TRUE(stack.hasHandoff());
}

TEST_F(PasteStackTest, PasteAllOfImagesWaitsAfterEachPaste)
{
    ASSERT_TRUE(stack.startPastingAll(images(2), std::nullopt, browser, false));
    // Reports the first paste directly, without a key event. Nothing reads the board in this test,
    // so each wait is the full 600 ms: step 2 is posted at 600 ms and the finish comes at 1200 ms.
    stack.firstPasted(browser);
    keys.type(ctrlV()); // the same keystroke seen by the key stream: ignored while running
    EXPECT_TRUE(logs.contains("firstPasted ignored: armed 1 running 1") || poster.pasteCount() == 0);
    pass(599ms);
    EXPECT_EQ(poster.pasteCount(), 0);
    pass(1ms);
    EXPECT_EQ(poster.pasteCount(), 1);
    pass(600ms);
    EXPECT_EQ(lastNotice().title, "2 items pasted");
}

TEST_F(PasteStackTest, EarlyReadOfTheFirstStepCountsWithinItsAllowance)
{
    struct Case {
        Scheduler::Duration readBefore;
        Scheduler::Duration wait;
    };
    // The read may come before the paste is reported. Up to 300 ms earlier it still counts and
    // step 2 follows after 150 ms; at 301 ms it is too old, and the wait is 600 ms as without a
    // read.
    for (const Case& c : { Case { 300ms, 150ms }, Case { 301ms, 600ms }, Case { 0ms, 150ms } }) {
        SCOPED_TRACE(c.readBefore.count());
        ASSERT_TRUE(stack.startPastingAll(texts(2), std::nullopt, browser, false));
        readBy(browser);
        pass(c.readBefore);
        stack.firstPasted(browser);
        pass(c.wait - 1ms);
        EXPECT_EQ(onBoard(), "step 1");
        pass(1ms);
        EXPECT_EQ(onBoard(), "step 2");
    }
}

TEST_F(PasteStackTest, ReadsByAnotherProgramDoNotCount)
{
    ASSERT_TRUE(stack.startPastingAll(texts(2), std::nullopt, browser, false));
    readBy(manager); // a clipboard tool reads every new copy
    board.readAs(0, textType, 0); // a reader that cannot be told apart
    // Had either read counted, step 2 would be there after 150 ms. It comes at 150 + 450 = 600 ms
    // instead.
    stack.firstPasted(browser);
    pass(150ms);
    EXPECT_EQ(onBoard(), "step 1");
    pass(450ms);
    EXPECT_EQ(onBoard(), "step 2");

    ASSERT_TRUE(stack.offerFirst(images(2), imagePayload('w'), browser, false));
    readBy(manager);
    readImageBy(manager);
    // Far longer than the 300 ms that follow a counted read, so a move caused by the manager would
    // show.
    pass(1s);
    EXPECT_EQ(onBoard().right(1), "1");
    readBy(browser);
    pass(300ms);
    EXPECT_EQ(onBoard().right(1), "2");
}

TEST_F(PasteStackTest, PasteAllArmingRefusals)
{
    struct Case {
        const char* name;
        std::function<void(PasteStackRig&)> arrange;
        int steps;
    };
    const Case cases[] = {
        { "one step", [](PasteStackRig&) {}, 1 },
        { "not trusted", [](PasteStackRig& t) { t.trust.trusted = false; }, 2 },
        { "first write refused", [](PasteStackRig& t) { t.board.acceptWrites = false; }, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PasteStackRig& t = *this;
        // The cases share one rig, so what the previous one switched off is switched on again. The
        // list of notices is not cleared, so one shown in any case would fail the later checks
        // too.
        t.trust.trusted = true;
        t.board.acceptWrites = true;
        c.arrange(t);
        EXPECT_FALSE(t.stack.startPastingAll(texts(c.steps), textPayload("w"), t.browser, false));
        EXPECT_TRUE(t.stack.isIdle());
        EXPECT_EQ(t.keys.keyObserverCount(), 0);
        EXPECT_EQ(t.trust.requests, 0);
        EXPECT_TRUE(t.hud.shown.isEmpty());
    }
}

TEST_F(PasteStackTest, ArmedPasteAllIgnoresEscapeAndDisarmsAfterAnotherCopy)
{
    ASSERT_TRUE(stack.startPastingAll(texts(2), std::nullopt, browser, false));
    keys.type(escape());
    EXPECT_TRUE(stack.pastesAll());
    // Does not count as the first paste, so the run stays armed.
    keys.type(ctrlV(KeyModifier::shift));
    EXPECT_FALSE(stack.isRunning());
    userCopies("mine");
    // The press pasted the user's copy and not the first step, so the armed run gives up without a
    // notice and leaves the copy in place.
    keys.type(ctrlV());
    EXPECT_TRUE(stack.isIdle());
    EXPECT_TRUE(hud.shown.isEmpty());
    EXPECT_TRUE(logs.contains("⌘V after another copy: disarmed"));
    EXPECT_TRUE(logs.contains("stop (silently 1): - at step 1"));
    EXPECT_EQ(onBoard(), "mine");
}

TEST_F(PasteStackTest, RunningPasteAllStops)
{
    struct Case {
        const char* name;
        std::function<void(PasteStackRig&)> act;
        NoticeContent notice;
        QString log;
    };
    const QString stopped = "Sequence stopped";
    const QString slash = "square.stack.3d.up.slash";
    // Escape acts before the first wait is over, when the user's paste is not yet counted, hence 0
    // pasted. The refusals and the missing target show up after that wait, with the first step
    // counted, hence 1.
    const Case cases[] = {
        { "escape", [](PasteStackRig& t) { t.keys.type(escape()); }, { stopped, "0 pasted", slash }, {} },
        { "the user copied", [](PasteStackRig& t) { t.userCopies("mine"); },
            { stopped, "You copied something else", slash }, "stopped: clipboard changed" },
        { "password prompt", [](PasteStackRig& t) { t.poster.secureInput = true; }, { stopped, "1 pasted", slash },
            "stopped: secure input 1 or write failed" },
        { "write refused", [](PasteStackRig& t) { t.board.acceptWrites = false; }, { stopped, "1 pasted", slash },
            "stopped: secure input 0 or write failed" },
        { "target not in front", [](PasteStackRig& t) { t.front.front = t.editor; },
            { stopped, "1 pasted · Firefox wasn’t in front", slash }, "stopped: could not paste into target" },
        { "target killed",
            [](PasteStackRig& t) {
                t.front.front = t.editor;
                t.front.runningPids.removeAll(t.browser.pid);
            },
            { stopped, "1 pasted · Firefox wasn’t in front", slash }, "stopped: could not paste into target" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case, because the cases change the front application, the running
        // processes, the poster and the board.
        PasteStackRig t;
        ASSERT_TRUE(t.stack.startPastingAll(images(3), std::nullopt, t.browser, false));
        t.stack.firstPasted(t.browser);
        c.act(t);
        // Long enough for the 600 ms wait after the first card and for the paste of step 2 to give
        // up on a target that is not in front.
        t.pass(2s);
        EXPECT_EQ(t.lastNotice(), c.notice);
        if (!c.log.isEmpty()) {
            EXPECT_TRUE(t.logs.contains(c.log)) << t.logs.messages.join("\n").toStdString();
        }
        EXPECT_TRUE(t.stack.isIdle());
        // The first card was the user's paste, so zero means that step 2 was not posted in any
        // case.
        EXPECT_EQ(t.poster.pasteCount(), 0);
    }
}

TEST_F(PasteStackTest, StopWhileAPasteWaitsForItsTargetVoidsItsCallbacks)
{
    ASSERT_TRUE(stack.startPastingAll(images(3), std::nullopt, browser, false));
    stack.firstPasted(browser);
    front.front = editor; // the paste of step 2 waits for the browser
    // Step 2 is written at 600 ms; the extra 100 ms puts the stop in the middle of the wait for
    // the browser.
    pass(600ms + 100ms);
    EXPECT_EQ(onBoard().right(1), "2");
    stack.stop(true);
    // The condition the waiting paste needed is now met. Were its callbacks still live, a
    // keystroke would be posted or step 3 written during the next 5 s.
    front.front = browser;
    pass(5s);
    EXPECT_EQ(poster.pasteCount(), 0);
    EXPECT_EQ(onBoard().right(1), "2");
    EXPECT_NE(lastNotice().title, "Sequence stopped");
}

// ---- read-driven sequence ----

TEST_F(PasteStackTest, ReadDrivenSequenceMovesOnWithTheTargetsReads)
{
    front.front = viewer;
    EXPECT_FALSE(stack.offerFirst({}, imagePayload('w'), viewer, false));
    ASSERT_TRUE(stack.offerFirst(images(3), imagePayload('w'), viewer, false));
    EXPECT_TRUE(logs.contains("card by card: 3 steps for ?"));
    EXPECT_EQ(hud.last(),
        (FakeNotices::Shown { { "This app takes one picture per paste", "Each Ctrl+V pastes the next · 1 of 3",
                                  "square.stack.3d.up.fill" },
            5000ms }));
    // The image is on the pasteboard at once; a target that asks only for the image moves the sequence on,
    // 0.3 s after its read.
    EXPECT_TRUE(board.currentItems().first().representations.contains(
        Representation { QStringLiteral("public.png"), "\x89PNG-1" }));
    readImageBy(viewer);
    pass(299ms);
    EXPECT_EQ(onBoard().right(1), "1");
    pass(1ms);
    EXPECT_EQ(onBoard().right(1), "2");
    EXPECT_EQ(hud.last(),
        (FakeNotices::Shown {
            { "Ready · 2 of 3", "Ctrl+V pastes the next card", "square.stack.3d.up.fill" }, 3000ms }));
    EXPECT_TRUE(logs.contains("card by card: step 1/3 taken"));
    EXPECT_TRUE(logs.contains("card by card: step 2/3 on the clipboard"));
    // A target that asks for the text moves it on too; a burst of reads restarts the wait.
    readImageBy(viewer);
    pass(200ms);
    readBy(viewer);
    // The wait runs from the last read: 499 ms after the first read but 299 ms after the second,
    // step 2 is still there. One millisecond later step 3 replaces it.
    pass(299ms);
    EXPECT_EQ(onBoard().right(1), "2");
    pass(1ms);
    EXPECT_EQ(onBoard().right(1), "3");
    keys.type(escape()); // not watched
    readImageBy(viewer);
    pass(300ms);
    EXPECT_EQ(hud.last(), (FakeNotices::Shown { { "3 items pasted", "", "checkmark.circle.fill" }, 1900ms }));
    EXPECT_FALSE(stack.isReadDriven());
    EXPECT_TRUE(stack.hasHandoff());
}

TEST_F(PasteStackTest, ReadDrivenEdgeCases)
{
    // One text step: taken 0.15 s after its read.
    ASSERT_TRUE(stack.offerFirst(texts(1), textPayload("w"), browser, false));
    // A text step follows its read after 150 ms, half the 300 ms of a picture.
    readBy(browser);
    pass(150ms);
    EXPECT_EQ(lastNotice().title, "1 item pasted");

    // A copy between the read and the next step ends the sequence.
    ASSERT_TRUE(stack.offerFirst(texts(2), textPayload("w"), browser, false));
    readBy(browser);
    userCopies("mine");
    pass(150ms);
    EXPECT_EQ(
        lastNotice(), (NoticeContent { "Sequence stopped", "You copied something else", "square.stack.3d.up.slash" }));
    EXPECT_EQ(onBoard(), "mine");

    // A refused later write stops with the number taken.
    ASSERT_TRUE(stack.offerFirst(texts(2), textPayload("w"), browser, false));
    readBy(browser);
    // Turned off after the first write went through, so the refusal hits step 2 when the wait
    // ends, with one step taken.
    board.acceptWrites = false;
    pass(150ms);
    EXPECT_EQ(lastNotice(), (NoticeContent { "Sequence stopped", "1 pasted", "square.stack.3d.up.slash" }));

    // A refused first write answers false and keeps the offer.
    EXPECT_FALSE(stack.offerFirst(texts(2), textPayload("w"), browser, false));
    EXPECT_FALSE(stack.isReadDriven());
    EXPECT_TRUE(stack.hasHandoff());
}

TEST_F(PasteStackTest, ReadOfAStoppedRunChangesNothing)
{
    ASSERT_TRUE(stack.offerFirst(texts(2), textPayload("w"), browser, false));
    const QList<PasteboardItem> items = board.currentItems();
    stack.stop(true);
    ASSERT_TRUE(stack.offerFirst(texts(2), textPayload("w"), browser, false));
    // Taken after both offers, so the one further notice expected below is that of the move to
    // step 2.
    const qsizetype notices = hud.shown.size();
    // Read the stopped run's step through its own provider and handler: the report names the old run.
    readBy(browser);
    pass(150ms);
    EXPECT_EQ(onBoard(), "step 2"); // the current run's read moved it on
    EXPECT_EQ(hud.shown.size(), notices + 1);
}

// ---- handoff ----

TEST_F(PasteStackTest, HandoffToAnOrdinaryApplicationWritesTheWholeOnce)
{
    ASSERT_TRUE(stack.offerFirst(images(2), imagePayload('w'), viewer, false));
    front.activate(editor);
    EXPECT_EQ(hud.last(),
        (FakeNotices::Shown {
            { "Ready for Text Editor · press Ctrl+V", "It pastes all 2 items", "doc.on.clipboard" }, 3000ms }));
    // The tag w shows that the whole replaced the single picture; with it the card-by-card
    // sequence is over.
    EXPECT_EQ(onBoard().right(1), "w");
    EXPECT_FALSE(stack.isReadDriven());
    EXPECT_TRUE(logs.contains("handoff: all 2 steps as one item for a native app"));

    const qsizetype notices = hud.shown.size();
    // The whole is already on the board and suits any ordinary application, so neither a new one
    // nor a return to the editor brings another notice.
    front.activate(RunningApplication { "org.kde.kate", "Kate", 500 });
    front.activate(editor);
    EXPECT_EQ(hud.shown.size(), notices);

    // Own windows change nothing.
    front.activate(RunningApplication { "velmo", "Velmo", QCoreApplication::applicationPid() });
    EXPECT_EQ(hud.shown.size(), notices);
    EXPECT_TRUE(stack.hasHandoff());
}

TEST_F(PasteStackTest, HandoffToAnotherOneFileApplication)
{
    // With trust and two steps: paste all re-armed; without trust: the read-driven sequence.
    for (bool trusted : { true, false }) {
        SCOPED_TRACE(trusted);
        PasteStackRig t;
        // The offer is armed for the editor, so bringing the viewer to the front counts as a move
        // to another application.
        t.stack.armHandoff(t.images(2), imagePayload('w'), t.editor);
        t.trust.trusted = trusted;
        t.front.activate(t.viewer);
        // With trust the stack can post the remaining keystrokes itself, so paste all is armed.
        // Without it the user has to press for each step, and the target's reads move the sequence
        // on.
        EXPECT_EQ(t.stack.pastesAll(), trusted);
        EXPECT_EQ(t.stack.isReadDriven(), !trusted);
        EXPECT_EQ(t.onBoard().right(1), "1");
        EXPECT_TRUE(t.logs.contains("handoff: 2 steps re-armed for another one-file app"));
        if (trusted) {
            EXPECT_EQ(t.lastNotice().title, "Ready for this app · press Ctrl+V");
        } else {
            EXPECT_TRUE(t.logs.contains("handoff: no paste automation, first step only"));
            EXPECT_EQ(t.lastNotice().title, "This app takes one picture per paste");
        }
        // Back to the application being served, or an armed run moving to a further one-file app: no rewrite.
        const qsizetype notices = t.hud.shown.size();
        t.front.activate(t.viewer);
        if (trusted)
            t.front.activate(t.browser);
        EXPECT_EQ(t.hud.shown.size(), notices);
    }
}

TEST_F(PasteStackTest, OfferLapsesOrDropsSilently)
{
    struct Case {
        const char* name;
        std::function<void(PasteStackRig&)> act;
        bool offered;
    };
    const Case cases[] = {
        { "59.9 s after the finish", [](PasteStackRig& t) { t.pass(59900ms); }, true },
        { "60 s after the finish", [](PasteStackRig& t) { t.pass(60s); }, false },
        { "after another copy", [](PasteStackRig& t) { t.userCopies("mine"); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PasteStackRig t;
        ASSERT_TRUE(t.stack.startPastingAll(t.images(2), imagePayload('w'), t.viewer, false));
        t.stack.firstPasted(t.viewer);
        t.front.front = t.viewer;
        // 600 ms after the first card and 600 ms after the posted second one: the finish falls on
        // the last tick, so the 60 s of the offer are counted from here.
        t.pass(1200ms);
        ASSERT_EQ(t.lastNotice().title, "2 items pasted");
        c.act(t);
        const qsizetype notices = t.hud.shown.size();
        t.front.activate(t.editor);
        // A live offer answers the switch with one notice. A lapsed or dropped one shows nothing
        // and is gone afterwards.
        EXPECT_EQ(t.hud.shown.size(), notices + (c.offered ? 1 : 0));
        EXPECT_EQ(t.stack.hasHandoff(), c.offered);
    }
}

} // namespace
