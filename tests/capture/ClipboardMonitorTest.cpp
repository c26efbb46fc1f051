#include "capture/ClipboardMonitor.h"
#include "platform/FutureReply.h"
#include "support/FakeCaptureGate.h"
#include "support/FakeFrontApplication.h"
#include "support/FakePasteboard.h"
#include "support/FakeScheduler.h"
#include "support/FakeSessionMonitor.h"

#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <semaphore>

using namespace velmo;
using namespace velmo::test;

namespace {

Representation text(const QString& s) { return { QStringLiteral("public.utf8-plain-text"), s.toUtf8() }; }

struct Capture {
    ClipboardPayload payload;
    QString name;
    QString id;
};

// A monitor on fakes. settle() delivers the pasteboard's announcements and waits until every read they
// started has ended; tick() moves the clock by one poll interval and settles.
class MonitorTest : public ::testing::Test {
public:
    MonitorTest()
    {
        front.front = RunningApplication { QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), 42 };
        QObject::connect(&monitor, &ClipboardMonitor::captured, &monitor,
            [this](const ClipboardPayload& p, const QString& n, const QString& i) {
                captures.append({ p, n, i });
            });
        QObject::connect(
            &monitor, &ClipboardMonitor::status, &monitor, [this](const QString& m) { statuses.append(m); });
        monitor.setEnabled(true);
        tick(); // the first look after capture starts
    }

    static void deliverPosted()
    {
        // An announcement posts the monitor's look in turn: one pass each.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    void settle()
    {
        for (;;) {
            deliverPosted();
            if (!monitor.isReading())
                return;
            ASSERT_TRUE(QTest::qWaitFor([this] { return !monitor.isReading(); }, 10000));
        }
    }
    void tick()
    {
        settle();
        scheduler.advance(ClipboardMonitor::pollInterval);
        settle();
    }
    void copy(const QString& s) { board.copy({ { text(s) } }); }
    QString capturedText(int i) const { return QString::fromUtf8(captures.at(i).payload.items()[0][0].data); }

    FakePasteboard board;
    FakeScheduler scheduler;
    FakeFrontApplication front;
    FakeSessionMonitor session;
    FakeCaptureGate gate;
    ClipboardMonitor monitor { board, scheduler, front, session, gate };
    QList<Capture> captures;
    QStringList statuses;
};

TEST_F(MonitorTest, CapturesEachNewCopyAtOnceWithTheFrontApplication)
{
    const quint64 wakeups = monitor.timerWakeups();
    copy(QStringLiteral("one"));
    settle(); // no clock needed: the announcement starts the read
    ASSERT_EQ(captures.size(), 1);
    EXPECT_EQ(capturedText(0), "one");
    EXPECT_EQ(captures[0].name, "Text Editor");
    EXPECT_EQ(captures[0].id, "org.gnome.TextEditor");
    tick(); // nothing new
    EXPECT_EQ(captures.size(), 1);

    front.front.reset();
    copy(QStringLiteral("two"));
    copy(QStringLiteral("three")); // two copies before the announcement arrives: only the later one
    settle();
    ASSERT_EQ(captures.size(), 2);
    EXPECT_EQ(capturedText(1), "three");
    EXPECT_EQ(captures[1].name, "Unknown app");
    EXPECT_EQ(captures[1].id, "");
    // Nothing waited for a later look: the timer never ran and none is due.
    EXPECT_FALSE(monitor.hasTimer());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_EQ(monitor.timerWakeups(), wakeups);
}

TEST_F(MonitorTest, AnIdleMonitorHasNoTimer)
{
    EXPECT_FALSE(monitor.hasTimer());
    const quint64 wakeups = monitor.timerWakeups();
    scheduler.advance(std::chrono::minutes(1));
    EXPECT_EQ(monitor.timerWakeups(), wakeups);
    // Each resume looks once, a moment later, and then rests again.
    monitor.setEnabled(false);
    EXPECT_FALSE(monitor.hasTimer());
    monitor.setEnabled(true);
    EXPECT_TRUE(monitor.hasTimer());
    scheduler.advance(std::chrono::minutes(1));
    EXPECT_EQ(monitor.timerWakeups(), wakeups + 1);
    EXPECT_FALSE(monitor.hasTimer());
}

TEST_F(MonitorTest, ContentsPresentWhenCaptureResumesAreNeverCaptured)
{
    struct Step {
        const char* name;
        std::function<void(MonitorTest&)> pause, resume;
    } steps[] = {
        { "enabled", [](MonitorTest& t) { t.monitor.setEnabled(false); },
            [](MonitorTest& t) { t.monitor.setEnabled(true); } },
        { "sleep", [](MonitorTest& t) { t.session.send(SessionEvent::willSleep); },
            [](MonitorTest& t) { t.session.send(SessionEvent::didWake); } },
        { "session", [](MonitorTest& t) { t.session.send(SessionEvent::sessionResignedActive); },
            [](MonitorTest& t) { t.session.send(SessionEvent::sessionBecameActive); } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        captures.clear();
        step.pause(*this);
        copy(QStringLiteral("while paused"));
        tick();
        EXPECT_TRUE(captures.isEmpty());
        step.resume(*this);
        tick();
        EXPECT_TRUE(captures.isEmpty());
        // The first change after resuming is seen at once, without waiting for the clock.
        copy(QStringLiteral("after"));
        settle();
        ASSERT_EQ(captures.size(), 1);
        EXPECT_EQ(capturedText(0), "after");
    }
}

TEST_F(MonitorTest, AnAnnouncementFromBeforeAWakeCapturesNothing)
{
    session.send(SessionEvent::willSleep);
    copy(QStringLiteral("before waking"));
    // The wake is told before the announcement of the copy arrives: the copy counts as seen.
    session.send(SessionEvent::didWake);
    settle();
    EXPECT_TRUE(captures.isEmpty());
    copy(QStringLiteral("first after waking"));
    session.send(SessionEvent::willSleep); // asleep again before the announcement is delivered
    session.send(SessionEvent::didWake);
    copy(QStringLiteral("second after waking"));
    tick();
    ASSERT_EQ(captures.size(), 1);
    EXPECT_EQ(capturedText(0), "second after waking");
}

TEST_F(MonitorTest, CanCaptureHoldsTheCopyAndTheLaterFrontApplicationIsItsSource)
{
    bool allow = false;
    gate.answer = [&] { return allow; };
    copy(QStringLiteral("held"));
    settle();
    EXPECT_TRUE(monitor.hasTimer()); // a held copy is looked at again later
    tick();
    tick();
    EXPECT_TRUE(captures.isEmpty());
    front.front = RunningApplication { QStringLiteral("firefox"), QStringLiteral("Firefox"), 7 };
    allow = true;
    tick();
    ASSERT_EQ(captures.size(), 1);
    EXPECT_EQ(captures[0].id, "firefox");
    EXPECT_FALSE(monitor.hasTimer());
}

TEST_F(MonitorTest, ACopyHeldWhileTwoCapturesArePendingIsCapturedOnceTheyFinish)
{
    int pending = 0;
    gate.answer = [&] { return pending < 2; };
    QObject::connect(&monitor, &ClipboardMonitor::captured, &monitor, [&] { ++pending; });
    copy(QStringLiteral("a"));
    settle();
    copy(QStringLiteral("b"));
    settle();
    ASSERT_EQ(pending, 2);
    copy(QStringLiteral("c")); // two still being stored: held back
    settle();
    tick();
    EXPECT_EQ(captures.size(), 2);
    pending = 0; // both stored
    tick();
    ASSERT_EQ(captures.size(), 3);
    EXPECT_EQ(capturedText(2), "c");
}

TEST_F(MonitorTest, ACopyDuringAReadIsReadOnceThatReadEnds)
{
    bool once = true;
    board.onDataRequest = [&](int, const QString&) {
        if (std::exchange(once, false))
            board.copy({ { text(QStringLiteral("second")) } }); // the running read sees the count move
    };
    copy(QStringLiteral("first"));
    settle(); // the first read is dropped and the newest contents read right after it, with no clock
    ASSERT_EQ(captures.size(), 1);
    EXPECT_EQ(capturedText(0), "second");
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(MonitorTest, ResultsOfAnOlderGenerationAreDropped)
{
    struct Case {
        const char* name;
        std::function<void(MonitorTest&)> duringRead;
    } cases[] = {
        { "own write",
            [](MonitorTest& t) {
                t.monitor.write(ClipboardPayload({ { text(QStringLiteral("ours")) } }), false, false);
            } },
        { "off and on",
            [](MonitorTest& t) {
                t.monitor.setEnabled(false);
                t.monitor.setEnabled(true);
            } },
    };
    // The first data request of a read waits until the case has run. The hook is set once and never
    // replaced while the reader thread may be inside it.
    std::binary_semaphore started(0), release(0);
    std::atomic<bool> hold = false;
    board.onDataRequest = [&](int, const QString&) {
        if (!hold.exchange(false))
            return;
        started.release();
        release.acquire();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        captures.clear();
        statuses.clear();
        hold = true;
        copy(QStringLiteral("big"));
        deliverPosted(); // the announcement starts the read
        started.acquire();
        c.duringRead(*this);
        release.release();
        settle();
        tick();
        EXPECT_TRUE(captures.isEmpty());
        EXPECT_TRUE(statuses.isEmpty());
    }
}

TEST_F(MonitorTest, ReadErrorsAreReportedOnlyWhileTheGenerationHolds)
{
    board.copy({ { { QStringLiteral("com.example.only"), "x" } } });
    tick();
    EXPECT_EQ(statuses, QStringList { ClipboardReadError::unsupported().errorDescription() });
    EXPECT_TRUE(captures.isEmpty());
    tick(); // the failed copy is not read again
    EXPECT_EQ(statuses.size(), 1);
}

TEST_F(MonitorTest, AHungReadCostsOneCopyAndCaptureGoesOn)
{
    QStringList notHandedOver;
    QObject::connect(&monitor, &ClipboardMonitor::notHandedOver, &monitor,
        [&notHandedOver](const QString& m) { notHandedOver.append(m); });
    copy(QStringLiteral("from a hung owner"));
    board.failAfterRequests = 0;
    tick();
    EXPECT_TRUE(captures.isEmpty());
    // Told, in the message line and in the copy notice.
    const QString told = ClipboardReadError::notHandedOver().errorDescription();
    EXPECT_EQ(statuses, QStringList { told });
    EXPECT_EQ(notHandedOver, QStringList { told });
    board.failAfterRequests = -1;
    copy(QStringLiteral("next"));
    tick();
    ASSERT_EQ(captures.size(), 1);
    EXPECT_EQ(capturedText(0), "next");
}

// The text drawn from an HTML-only copy costs time in proportion to its length: markup that would make a layout
// engine work for minutes (cells spanning every later row, tags nested tens of thousands deep) is read at once,
// and the next copy after it is captured.
TEST_F(MonitorTest, CostlyMarkupHoldsNoLaterCopy)
{
    const QString markups[] = {
        QStringLiteral("<table>") + QStringLiteral("<tr><td rowspan=\"65535\">x").repeated(3200),
        QStringLiteral("<b>").repeated(21845) + QStringLiteral("deep"),
    };
    for (const QString& markup : markups) {
        captures.clear();
        board.copy({ { { QStringLiteral("public.html"), markup.toUtf8() } } });
        tick();
        copy(QStringLiteral("next"));
        tick();
        ASSERT_EQ(captures.size(), 2);
        EXPECT_EQ(capturedText(1), "next");
    }
}

TEST_F(MonitorTest, StopEndsWatchingAndObservation)
{
    monitor.stop();
    EXPECT_FALSE(monitor.enabled());
    EXPECT_EQ(session.observerCount(), 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    session.send(SessionEvent::didWake);
    copy(QStringLiteral("after stop"));
    settle();
    scheduler.advance(std::chrono::seconds(5));
    EXPECT_TRUE(captures.isEmpty());
}

TEST_F(MonitorTest, NothingReachesAReceiverThatIsGone)
{
    {
        QObject receiver;
        QObject::connect(&monitor, &ClipboardMonitor::captured, &receiver, [] { FAIL() << "called when gone"; });
    }
    copy(QStringLiteral("after the receiver went"));
    settle();
    EXPECT_EQ(captures.size(), 1);
    // A save whose receiver went before it ended is dropped; the marker's, asked for later, arrives.
    auto receiver = std::make_unique<QObject>();
    whenReady(monitor.contents(), receiver.get(), [](auto) { FAIL() << "called when gone"; });
    receiver.reset();
    bool marker = false;
    whenReady(monitor.contents(), &monitor, [&](auto) { marker = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return marker; }, 10000));
}

// Writes --------------------------------------------------------------------------------------------

QStringList typesOf(const PasteboardItem& item)
{
    QStringList types;
    for (const auto& r : item.representations)
        types.append(r.type);
    return types;
}

TEST_F(MonitorTest, WritesAreNeverCapturedAndMoveTheGeneration)
{
    const ClipboardPayload payload({ { text(QStringLiteral("a")), { QStringLiteral("public.html"), "<b>a</b>" } },
        { { QStringLiteral("public.png"), "PNG" } } });
    const quint64 before = monitor.generation();
    ASSERT_TRUE(monitor.write(payload, false, false));
    EXPECT_EQ(monitor.generation(), before + 1);
    const auto items = board.currentItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(typesOf(items[0]), (QStringList { "public.utf8-plain-text", "public.html" }));
    tick();
    EXPECT_TRUE(captures.isEmpty());

    board.acceptWrites = false; // refused: false, yet generation and change count move
    EXPECT_FALSE(monitor.write(payload, false, false));
    EXPECT_EQ(monitor.generation(), before + 2);
    tick();
    EXPECT_TRUE(captures.isEmpty());
}

TEST_F(MonitorTest, PlainAndTransientWrites)
{
    const ClipboardPayload image({ { { QStringLiteral("public.png"), "PNG" } } });
    const qint64 count = board.changeCount();
    const quint64 gen = monitor.generation();
    EXPECT_FALSE(monitor.write(image, true, false)); // no plain text: nothing changes
    EXPECT_EQ(board.changeCount(), count);
    EXPECT_EQ(monitor.generation(), gen);
    EXPECT_FALSE(monitor.write(ClipboardPayload(), false, false));
    EXPECT_FALSE(monitor.write(ClipboardPayload(QList<ClipboardPayload::Item> { ClipboardPayload::Item() }), false,
        false, &monitor, [](const PasteboardRead&) {}));

    const ClipboardPayload two(
        { { text(QStringLiteral("a")), { QStringLiteral("public.html"), "<i>" } }, { text(QStringLiteral("b")) } });
    ASSERT_TRUE(monitor.write(two, true, true));
    auto items = board.currentItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].representations[0].data, "a\nb");
    EXPECT_EQ(typesOf(items[0]), (QStringList { "public.utf8-plain-text", "org.nspasteboard.TransientType" }));

    ASSERT_TRUE(monitor.write(two, false, true));
    items = board.currentItems();
    EXPECT_TRUE(typesOf(items[0]).contains("org.nspasteboard.TransientType"));
    EXPECT_FALSE(typesOf(items[1]).contains("org.nspasteboard.TransientType"));
}

TEST_F(MonitorTest, LazyAndEagerWritesReportEachRead)
{
    QList<PasteboardRead> reads;
    auto onRead = [&](const PasteboardRead& r) { reads.append(r); };
    const ClipboardPayload payload({ { { QStringLiteral("public.png"), "first" },
                                         { QStringLiteral("public.png"), "second" }, text(QStringLiteral("t")) },
        { text(QStringLiteral("later")) } });

    ASSERT_TRUE(monitor.write(payload, false, false, &monitor, onRead, false));
    EXPECT_EQ(board.readAs(0, QStringLiteral("public.png"), 99), QByteArray("first"));
    EXPECT_EQ(board.readAs(1, QStringLiteral("public.utf8-plain-text"), 99), QByteArray("later"));
    ASSERT_EQ(reads.size(), 2);
    EXPECT_EQ(reads[0].type, "public.png");
    EXPECT_EQ(reads[0].readerPid, 99);
    EXPECT_EQ(reads[1].item, 1);

    reads.clear();
    const ClipboardPayload image({ { { QStringLiteral("public.png"), "P" } } });
    ASSERT_TRUE(monitor.write(image, false, false, &monitor, onRead, true));
    EXPECT_EQ(board.readAs(0, QStringLiteral("public.png"), 5), QByteArray("P")); // set at once, yet reported
    EXPECT_EQ(board.readAs(0, QStringLiteral("public.utf8-plain-text"), 5), QByteArray());
    ASSERT_EQ(reads.size(), 2);
    EXPECT_EQ(reads[0].type, "public.png");
    EXPECT_EQ(reads[1].type, "public.utf8-plain-text");

    // An eager write leaves out the text of later items; an item left with nothing fails the whole write.
    EXPECT_FALSE(monitor.write(payload, false, false, &monitor, onRead, true));
    const ClipboardPayload two(
        { { text(QStringLiteral("a")) }, { text(QStringLiteral("b")), { QStringLiteral("public.html"), "<b>" } } });
    ASSERT_TRUE(monitor.write(two, false, false, &monitor, onRead, true));
    EXPECT_EQ(board.readAs(0, QStringLiteral("public.utf8-plain-text"), 5), QByteArray("a"));
    EXPECT_EQ(board.readAs(1, QStringLiteral("public.utf8-plain-text"), 5), std::nullopt);
}

TEST_F(MonitorTest, EagerWritesSetTheirDataAtOnceAndReportEveryContentRead)
{
    // Two files: each item's file address is ready before any reader asks, only the first item's text is
    // promised, and the reads of the addresses are reported like that of the text; the transient marker is
    // no content, and a type that is not on the pasteboard is no read.
    const QString fileUrl = QStringLiteral("public.file-url");
    const QString transient = QStringLiteral("org.nspasteboard.TransientType");
    const ClipboardPayload files({ { { fileUrl, "file:///tmp/a.png" }, text(QStringLiteral("a.png")) },
        { { fileUrl, "file:///tmp/b.png" }, text(QStringLiteral("b.png")) } });
    QList<PasteboardRead> reads;
    ASSERT_TRUE(monitor.write(
        files, false, true, &monitor, [&](const PasteboardRead& r) { reads.append(r); }, true));
    const QList<PasteboardItem> items = board.currentItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].representations,
        (QList<Representation> { { fileUrl, "file:///tmp/a.png" }, { transient, QByteArray() } }));
    EXPECT_EQ(items[0].promisedTypes, QStringList { "public.utf8-plain-text" });
    EXPECT_EQ(items[1].representations, (QList<Representation> { { fileUrl, "file:///tmp/b.png" } }));
    EXPECT_TRUE(items[1].promisedTypes.isEmpty());

    EXPECT_EQ(board.readAs(0, transient, 7), QByteArray());
    EXPECT_EQ(board.readAs(0, QStringLiteral("public.png"), 7), std::nullopt);
    EXPECT_EQ(board.readAs(1, fileUrl, 7), QByteArray("file:///tmp/b.png"));
    EXPECT_EQ(board.readAs(0, QStringLiteral("public.utf8-plain-text"), 7), QByteArray("a.png"));
    EXPECT_EQ(board.readAs(0, fileUrl, 7), QByteArray("file:///tmp/a.png"));
    ASSERT_EQ(reads.size(), 3);
    const QList<std::pair<int, QString>> expected { { 1, fileUrl }, { 0, "public.utf8-plain-text" }, { 0, fileUrl } };
    for (qsizetype i = 0; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i].item, expected[i].first);
        EXPECT_EQ(reads[i].type, expected[i].second);
        EXPECT_EQ(reads[i].readerPid, 7);
    }
}

TEST_F(MonitorTest, SaveAndRestoreRoundTrip)
{
    const ClipboardMonitor::SavedItems original { { text(QStringLiteral("x")),
                                                      { QStringLiteral("public.html"), "<p>" } },
        { { QStringLiteral("public.file-url"), "file:///tmp/a" } } };
    board.copy(original);
    tick(); // that copy is captured like any other, before the contents are saved
    captures.clear();
    std::optional<std::optional<ClipboardMonitor::SavedItems>> saved;
    whenReady(monitor.contents(), &monitor,
        [&](std::optional<ClipboardMonitor::SavedItems> items) { saved = std::move(items); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.has_value(); }, 10000));
    ASSERT_TRUE(saved->has_value());
    EXPECT_EQ(**saved, original);

    copy(QStringLiteral("something else"));
    EXPECT_FALSE(monitor.restore({}));
    ASSERT_TRUE(monitor.restore(**saved));
    tick();
    EXPECT_TRUE(captures.isEmpty());
    auto contents = board.open();
    EXPECT_EQ(ClipboardMonitor::contents(*contents), original);
}

TEST(ClipboardMonitorContents, RefusesWhatCannotBeSaved)
{
    struct Case {
        const char* name;
        QList<QList<Representation>> items;
        bool saved;
    } cases[] = {
        { "empty", {}, false },
        { "file promise", { { text("a") }, { { QStringLiteral("com.apple.NSFilePromiseItemMetaData"), "m" } } },
            false },
        { "exactly 32 MiB", { { { QStringLiteral("public.png"), QByteArray(33'554'432, 'p') } } }, true },
        { "over 32 MiB", { { { QStringLiteral("public.png"), QByteArray(33'554'432, 'p') }, text("a") } }, false },
        { "101 items", QList<QList<Representation>>(101, { text("a") }), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePasteboard board;
        board.copy(c.items);
        auto contents = board.open();
        EXPECT_EQ(ClipboardMonitor::contents(*contents).has_value(), c.saved);
    }
}

} // namespace
