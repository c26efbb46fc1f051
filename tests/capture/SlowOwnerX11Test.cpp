// A clipboard owner that answers each of its 60 targets just inside the time-out per request: the copy is
// read until its own deadline and keeps what was read by then, and the reader that is let go while it waits
// for the owner (the program quitting) ends at once instead of running out the owner's answers. An owner whose one
// answer comes after the time-out costs that one representation, not the copy.
#include "capture/ClipboardMonitor.h"
#include "capture/PasteboardSnapshot.h"
#include "platform/x11/X11Pasteboard.h"
#include "support/FakeCaptureGate.h"
#include "support/FakeFrontApplication.h"
#include "support/FakeScheduler.h"
#include "support/FakeSessionMonitor.h"
#include "support/TestImages.h"
#include "support/XClients.h"

#include <QElapsedTimer>
#include <QImage>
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

// A browser's Copy Image on a busy machine: its PNG comes after the request's limit (the browser encodes it on its
// one thread, and answers nothing else meanwhile), its WebP and the page's HTML at once after that. The copy keeps
// the WebP and the HTML, and names the PNG as lost; the late PNG never mixes into what is read after it. An owner
// whose only text comes late gives nothing, and that is an error the user reads, not a silent loss.
TEST(SlowOwnerX11Test, ALateAnswerCostsItsOwnRepresentationNotTheCopy)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(30, 140, 90));
    const QByteArray png = pngBytes(picture);
    const QByteArray webp = encodedBytes(picture, "WEBP");
    ASSERT_FALSE(webp.isEmpty());
    const QByteArray html = R"(<img src="https://example.org/photo.png">)";
    struct Case {
        const char* name;
        QByteArray lateTarget;
        QList<std::pair<QByteArray, QByteArray>> offered;
        QList<Representation> kept; // none: the copy fails with notHandedOver
    };
    const QList<Case> cases {
        { "a picture", "image/png", { { "image/png", png }, { "image/webp", webp }, { "text/html", html } },
            { { QStringLiteral("org.webmproject.webp"), webp }, { QStringLiteral("public.html"), html } } },
        { "a text alone", "UTF8_STRING", { { "UTF8_STRING", "late text" } }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each request may take 1 s, the whole copy 4 s; the late answer takes 1.5 s.
        auto board
            = X11Pasteboard::create(slowOwnerOptions(std::chrono::milliseconds(1000), std::chrono::milliseconds(4000)));
        ASSERT_TRUE(board);
        XClients clients;
        const qint64 before = (*board)->changeCount();
        clients.lateOffer(c.lateTarget, 1500, c.offered);
        ASSERT_TRUE(QTest::qWaitFor([&] { return (*board)->changeCount() != before; }, 10000));

        auto contents = (*board)->open();
        const auto result = PasteboardSnapshot::take(*contents, QStringLiteral("firefox"), {});
        EXPECT_EQ(contents->lost(), QStringList { QString::fromLatin1(c.lateTarget) });
        EXPECT_FALSE(contents->failed());
        if (c.kept.isEmpty()) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().kind(), ClipboardReadError::Kind::notHandedOver);
            EXPECT_TRUE(result.error().errorDescription().startsWith(QStringLiteral("Not saved")));
            continue;
        }
        ASSERT_TRUE(result.has_value()) << qPrintable(result.error().errorDescription());
        ASSERT_TRUE(result->has_value()) << "the whole copy was lost";
        ASSERT_EQ((*result)->items().size(), 1);
        EXPECT_EQ((*result)->items().first(), c.kept);
    }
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
