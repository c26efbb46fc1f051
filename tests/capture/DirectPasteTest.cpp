/*
 * Drives DirectPaste through fakes for time, front application, trust, key posting and process
 * information, so that waits and refusals can be set off at an exact millisecond. A paste with a
 * target polls until that application is in front, lets the settle time pass, checks the front
 * again and then posts the keystroke; without a target only the settle time counts. The first
 * attempt is made within the call itself. After that nothing moves until a test advances the
 * scheduler, so a change made between two advances is seen at the next check. The last tests cover
 * which applications take one file per paste.
 */
#include "capture/DirectPaste.h"
#include "support/FakeAccessibility.h"
#include "support/FakeApplicationInfo.h"
#include "support/FakeFrontApplication.h"
#include "support/FakeKeyPoster.h"
#include "support/FakeScheduler.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;
using namespace std::chrono_literals;

namespace {

// Direct paste on fakes, recording which callback ended each paste.
class DirectPasteRig {
public:
    DirectPasteRig()
    {
        // Both applications run but the wrong one is in front, so a paste into `editor` has to
        // wait until a test brings it forward.
        front.runningPids = { editor.pid, other.pid };
        front.front = other;
    }

    // Starts a paste and records how its answer ended, as it ends.
    void paste(
        std::optional<RunningApplication> target, Scheduler::Duration settle = 0ms, DirectPaste::Allowed allowed = {})
    {
        record(direct.paste(target, 0, settle, std::move(allowed)));
    }
    // The synchronous launch runs the handler right where the answer finishes, or at once if it
    // has already finished, so `outcomes` can be checked without an event loop. A cancelled answer
    // skips the first handler and reaches only the second; each paste therefore adds a single
    // entry.
    void record(QFuture<bool> answer)
    {
        answer
            .then(QtFuture::Launch::Sync,
                [this](bool posted) { outcomes.append(posted ? QStringLiteral("posted") : QStringLiteral("failed")); })
            .onCanceled([this] { outcomes.append(QStringLiteral("cancelled")); });
    }

    FakeScheduler scheduler;
    FakeFrontApplication front;
    FakeAccessibility trust;
    FakeKeyPoster poster;
    FakeApplicationInfo info;
    // Declared after the five fakes it is built from, since members are constructed in this order
    // and destroyed in reverse.
    DirectPaste direct { scheduler, front, trust, poster, info };
    RunningApplication editor { QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), 200 };
    RunningApplication other { QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminal"), 300 };
    QStringList outcomes;
};

// The rig is a separate base so that a test can also build fresh rigs of its own, as the table of
// refusals does for each row.
class DirectPasteTest : public ::testing::Test, public DirectPasteRig { };

TEST_F(DirectPasteTest, WithoutTargetPostsCtrlVAtOnceOrAfterTheSettleTime)
{
    paste(std::nullopt);
    EXPECT_EQ(outcomes, QStringList { "posted" });
    ASSERT_EQ(poster.strokes.size(), 1);
    EXPECT_EQ(
        poster.strokes[0], (FakeKeyPoster::Stroke { FakeKeyPoster::defaultPasteKeyCode, 0, KeyModifier::ctrl, 1 }));

    outcomes.clear();
    paste(std::nullopt, 120ms);
    // One millisecond short of the settle time nothing may have been posted; the next one
    // completes the 120 and posts.
    scheduler.advance(119ms);
    EXPECT_TRUE(outcomes.isEmpty());
    scheduler.advance(1ms);
    EXPECT_EQ(outcomes, QStringList { "posted" });
}

TEST_F(DirectPasteTest, WaitsForTheTargetToComeToTheFront)
{
    paste(editor);
    scheduler.advance(10 * DirectPaste::retryInterval);
    EXPECT_TRUE(outcomes.isEmpty());
    // Changing the front triggers nothing by itself: the paste notices it at its next check, one
    // interval later.
    front.front = editor;
    scheduler.advance(DirectPaste::retryInterval);
    EXPECT_EQ(outcomes, QStringList { "posted" });
    EXPECT_EQ(poster.pasteCount(), 1);
}

TEST_F(DirectPasteTest, TargetThatNeverComesToTheFrontFailsAfterFortyWaits)
{
    paste(editor);
    // The fortieth wait ends exactly at 40 intervals, so a millisecond earlier the paste must
    // still be open.
    scheduler.advance(40 * DirectPaste::retryInterval - 1ms);
    EXPECT_TRUE(outcomes.isEmpty());
    scheduler.advance(1ms);
    EXPECT_EQ(outcomes, QStringList { "failed" });
    // A paste that gave up leaves no timer behind that could post later.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_TRUE(poster.strokes.isEmpty());
}

TEST_F(DirectPasteTest, TargetThatQuitsFailsAtTheNextCheck)
{
    paste(editor);
    scheduler.advance(3 * DirectPaste::retryInterval);
    // With its process gone the target can't come forward any more, so the paste fails at the
    // fourth check instead of using up its forty waits.
    front.runningPids.removeAll(editor.pid);
    scheduler.advance(DirectPaste::retryInterval);
    EXPECT_EQ(outcomes, QStringList { "failed" });
    EXPECT_TRUE(poster.strokes.isEmpty());
}

TEST_F(DirectPasteTest, TargetLosingTheFrontDuringTheSettleIsWaitedForAgainWithItsAttemptCount)
{
    paste(editor, 120ms);
    scheduler.advance(5 * DirectPaste::retryInterval); // five waits made
    front.front = editor;
    scheduler.advance(DirectPaste::retryInterval); // in front: settle starts
    front.front = other;
    scheduler.advance(120ms); // settled, but lost the front: waits go on from attempt 6
    EXPECT_TRUE(outcomes.isEmpty());
    // Six waits are used up: five before the editor came forward and the one that found it there.
    // The settle time doesn't count, so 34 more intervals reach the limit of 40. If the count
    // began anew after the settle, the paste would still be waiting at the end of them.
    scheduler.advance(34 * DirectPaste::retryInterval - 1ms);
    EXPECT_TRUE(outcomes.isEmpty());
    scheduler.advance(1ms);
    EXPECT_EQ(outcomes, QStringList { "failed" });
}

TEST_F(DirectPasteTest, FailsWithoutPostingWhenRefused)
{
    struct Case {
        const char* name;
        std::function<void(DirectPasteRig&)> arrange;
        // False arranges the refusal before the paste starts, with the editor already in front;
        // true arranges it after one wait, so that the recheck on a later attempt is what has to
        // catch it.
        bool duringWait;
    };
    const Case cases[] = {
        { "not trusted", [](DirectPasteRig& t) { t.trust.trusted = false; }, false },
        { "trust withdrawn while waiting", [](DirectPasteRig& t) { t.trust.trusted = false; }, true },
        { "keystroke cannot be posted", [](DirectPasteRig& t) { t.poster.refusePosts = true; }, false },
        { "no synthetic keys at all", [](DirectPasteRig& t) { t.poster.available = false; }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row, because a withdrawn trust or a disabled poster would otherwise
        // carry over and make the following rows fail for the wrong reason.
        DirectPasteRig t;
        t.front.front = c.duringWait ? t.other : t.editor;
        if (!c.duringWait)
            c.arrange(t);
        t.paste(t.editor);
        if (c.duringWait) {
            t.scheduler.advance(DirectPaste::retryInterval);
            c.arrange(t);
            // Trust goes and the editor comes forward between the same two checks, so that only
            // the missing trust can keep the next check from posting.
            t.front.front = t.editor;
            t.scheduler.advance(DirectPaste::retryInterval);
        }
        EXPECT_EQ(t.outcomes, QStringList { "failed" });
        EXPECT_TRUE(t.poster.strokes.isEmpty());
        EXPECT_EQ(t.trust.requests, 0); // never prompts
    }
}

TEST_F(DirectPasteTest, AllowedTestIsAskedBeforeEveryAttempt)
{
    bool allowed = true;
    paste(editor, 0ms, [&allowed] { return allowed; });
    scheduler.advance(DirectPaste::retryInterval);
    // The editor never comes to the front here, so the failure one interval later can only come
    // from `allowed`, which is asked even while the target is still being waited for.
    allowed = false;
    scheduler.advance(DirectPaste::retryInterval);
    EXPECT_EQ(outcomes, QStringList { "failed" });
}

// The answer of a paste still waiting when its paster goes ends (cancelled), so that nobody waits on it for ever;
// one the caller cancels asks `allowed` no more and posts nothing.
TEST_F(DirectPasteTest, PendingPasteOfADestroyedDirectPasteOrCalledOffEndsWithoutAPaste)
{
    auto owned = std::make_unique<DirectPaste>(scheduler, front, trust, poster, info);
    record(owned->paste(editor, 0, 0ms, {}));
    owned.reset();
    // Time goes on after the paster is gone to show that no leftover timer adds a second outcome
    // or touches the destroyed object.
    scheduler.advance(DirectPaste::retryInterval);
    EXPECT_EQ(outcomes, QStringList { "cancelled" });

    outcomes.clear();
    int asked = 0;
    // The condition is true on each call; the lambda only counts how often it is asked. The count
    // is 1 before any time has passed, since the first attempt runs inside `paste`.
    QFuture<bool> answer = direct.paste(editor, 0, 0ms, [&asked] { return ++asked > 0; });
    record(answer);
    EXPECT_EQ(asked, 1);
    answer.cancel();
    // With the editor in front a paste that was still alive would post at the next check, so the
    // missing stroke proves that cancelling stopped it.
    front.front = editor;
    scheduler.advance(10 * DirectPaste::retryInterval);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(poster.pasteCount(), 0);
    EXPECT_EQ(outcomes, QStringList { "cancelled" });
}

TEST_F(DirectPasteTest, PasteKeyCodeFollowsTheLayout)
{
    // Set after `direct` was built: the key code is not fixed at construction, and the posted
    // stroke uses the same code that `pasteKeyCode` reports.
    poster.pasteKey = 60;
    EXPECT_EQ(direct.pasteKeyCode(), 60u);
    paste(std::nullopt);
    EXPECT_EQ(poster.strokes.last().keycode, 60u);
}

TEST_F(DirectPasteTest, OneFilePerPaste)
{
    TempDir dir;
    // Lays out an application folder of empty files and returns the path of the first, which
    // serves as the executable. As the files have no content, only their names can tell the
    // browser families apart. The folder is made first because opening a file doesn't create its
    // parents.
    auto installation = [&dir](const QString& name, const QStringList& files) {
        QDir(dir.path()).mkpath(name);
        for (const QString& f : files) {
            QFile file(dir.filePath(name + "/" + f));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        return dir.filePath(name + "/" + files.first());
    };
    // Keyed by process ID. The `gedit` folder holds a `resources.pak` and still has to answer
    // false, so that name alone doesn't mark Chromium, while `code` is recognised with
    // `chrome_100_percent.pak` and no `resources.pak`.
    info.executables = {
        { 11, installation("firefox-esr", { "firefox-esr", "libxul.so" }) },
        { 12, installation("chromium", { "chromium", "chrome_100_percent.pak", "resources.pak" }) },
        { 13, installation("code", { "code", "chrome_100_percent.pak" }) },
        { 14, installation("gedit", { "gedit", "libgedit.so", "resources.pak" }) },
    };
    struct Case {
        const char* name;
        std::optional<RunningApplication> app;
        bool expected;
    };
    // Rows with process ID 0 have no executable to look at, so their answer rests on the
    // identifier alone. ID 99 is in no entry above and stands for a process whose executable can't
    // be found.
    const Case cases[] = {
        { "no application", std::nullopt, false },
        { "listed identifier", RunningApplication { "org.mozilla.firefox", "", 0 }, true },
        { "Linux desktop ID of a listed browser", RunningApplication { "firefox-esr", "", 0 }, true },
        { "desktop IDs compare without case", RunningApplication { "Firefox", "", 0 }, true },
        { "web-app prefix with more after it", RunningApplication { "com.apple.Safari.WebApp.1234", "", 0 }, true },
        { "Firefox family by its library", RunningApplication { "mystery", "", 11 }, true },
        { "Chromium family by its resource pack", RunningApplication { "mystery", "", 12 }, true },
        { "Chromium-based application", RunningApplication { "code", "", 13 }, true },
        { "ordinary application", RunningApplication { "org.gnome.gedit", "", 14 }, false },
        { "process without executable", RunningApplication { "mystery", "", 99 }, false },
        { "no process", RunningApplication { "mystery", "", 0 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(direct.takesOneFilePerPaste(c.app), c.expected);
    }
}

TEST_F(DirectPasteTest, ChromiumAnswerIsKeptPerFolder)
{
    TempDir dir;
    const QString folder = dir.filePath("app");
    QDir(dir.path()).mkpath("app");
    // The folder exists but is still empty, so this first answer is no, and it is the one
    // remembered when the pack appears below.
    EXPECT_FALSE(direct.isChromium(folder));
    QFile pack(folder + "/chrome_100_percent.pak");
    ASSERT_TRUE(pack.open(QIODevice::WriteOnly));
    EXPECT_FALSE(direct.isChromium(folder)); // the first answer is kept
    EXPECT_FALSE(direct.isChromium(dir.filePath("missing")));
}

} // namespace
