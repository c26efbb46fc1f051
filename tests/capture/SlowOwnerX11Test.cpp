// A clipboard owner that answers each of its 60 targets just inside the time-out per request: the copy is
// read until its own deadline and keeps what was read by then, and the reader that is let go while it waits
// for the owner (the program quitting) ends at once instead of running out the owner's answers.
#include "capture/ClipboardMonitor.h"
#include "capture/PasteboardSnapshot.h"
#include "platform/x11/X11Pasteboard.h"
#include "support/FakeCaptureGate.h"
#include "support/FakeFrontApplication.h"
#include "support/FakeScheduler.h"
#include "support/FakeSessionMonitor.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace velmo;
using namespace velmo::test;

namespace {

// The slow owner: 60 targets (its text and 59 application formats), each answered `answerMs` after it was
// asked. Killed when the object goes.
class SlowClipboardOwner {
public:
    explicit SlowClipboardOwner(int answerMs)
    {
        m_process.start(QStringLiteral(VELMO_BINARY_DIR "/tests/platform/x11/clipboard_test_owner"),
            { QStringLiteral("slow-targets"), QStringLiteral("60"), QString::number(answerMs) });
        EXPECT_TRUE(m_process.waitForReadyRead(30000));
        EXPECT_EQ(m_process.readLine().trimmed(), QByteArray("ready"));
    }
    ~SlowClipboardOwner()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Requests of data the owner has been asked so far.
    int asked()
    {
        m_asked += int(m_process.readAllStandardOutput().count("asked"));
        return m_asked;
    }

private:
    QProcess m_process;
    int m_asked = 0;
};

X11Pasteboard::Options slowOwnerOptions(std::chrono::milliseconds request, std::chrono::milliseconds copy)
{
    X11Pasteboard::Options options;
    options.requestTimeout = request;
    options.copyTimeout = copy;
    return options;
}

} // namespace

TEST(SlowOwnerX11Test, ACopyOfManySlowTargetsEndsAtItsDeadlineWithWhatWasRead)
{
    // Each answer 300 ms after the request, inside the 500 ms per request: 60 of them would take 18 s.
    auto board
        = X11Pasteboard::create(slowOwnerOptions(std::chrono::milliseconds(500), std::chrono::milliseconds(1500)));
    ASSERT_TRUE(board);
    const qint64 before = (*board)->changeCount();
    SlowClipboardOwner owner(300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (*board)->changeCount() != before; }, 5000));

    auto contents = (*board)->open();
    const auto result = PasteboardSnapshot::take(*contents, QStringLiteral("org.example.Slow"), {});
    ASSERT_TRUE(result.has_value()) << qPrintable(result.error().errorDescription());
    ASSERT_TRUE(result->has_value()) << "the copy keeps what was read by its deadline";
    EXPECT_TRUE(contents->expired());
    EXPECT_FALSE(contents->failed());
    const ClipboardPayload& payload = **result;
    ASSERT_EQ(payload.items().size(), 1);
    EXPECT_EQ(payload.plainText().value_or(QString()), QStringLiteral("a slow owner's text"));
    // The text and the formats asked within 1.5 s, one more asked just before the deadline: about five in all.
    const qsizetype kept = payload.items().first().size();
    EXPECT_GE(kept, 2);
    EXPECT_LE(kept, 8) << "formats read past the copy's deadline";
    EXPECT_LE(owner.asked(), 8);
}

TEST(SlowOwnerX11Test, LettingTheReaderGoEndsAReadUnderWayAtOnce)
{
    // The program's own limits: each answer 1.5 s after the request, inside the 2 s per request; the copy's
    // deadline alone would hold the reader over 5 s.
    auto board = X11Pasteboard::create();
    ASSERT_TRUE(board);
    FakeScheduler scheduler;
    FakeFrontApplication front;
    FakeSessionMonitor session;
    FakeCaptureGate gate;
    auto monitor = std::make_unique<ClipboardMonitor>(**board, scheduler, front, session, gate);
    int captured = 0;
    QObject::connect(monitor.get(), &ClipboardMonitor::captured, monitor.get(), [&captured] { ++captured; });
    monitor->setEnabled(true);
    SlowClipboardOwner owner(1500);
    // The owner's copy is announced, the monitor reads it, and the owner has been asked for its first data.
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.asked() >= 1; }, 10000));

    QElapsedTimer quitting;
    quitting.start();
    monitor.reset();
    EXPECT_LT(quitting.elapsed(), 1000) << "the reader waited for the owner";
    EXPECT_EQ(captured, 0);
}
