// The page snapshot queue with a renderer the test answers by hand: what runs when, what waits, what is pushed
// out, what never gets queued, and that a job whose renderer never answers ends at its budget.
#include "web/PageSnapshot.h"
#include "web/AddressPolicy.h"
#include "web/SnapshotRenderer.h"

#include <QCoreApplication>
#include <QPromise>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace velmo;

namespace {

// Runs the event loop while waiting, so that timers such as the one for the budget can fire.
template <typename T> T pageSnapshotQueueWait(QFuture<T> future, int timeoutMs)
{
    EXPECT_TRUE(QTest::qWaitFor([&]() { return future.isFinished(); }, timeoutMs));
    // Asking an unfinished future for its result would block this thread, and with it the timers
    // that could end the wait. After a timeout the caller gets a default value, and the failed
    // expectation above marks the test.
    return future.isFinished() && future.resultCount() > 0 ? future.result() : T {};
}

// Records what it is asked to draw; the test answers the running page with answer().
class PageSnapshotFakeRenderer final : public SnapshotRenderer {
public:
    // Holds one page at a time: a second call before the first is answered would replace its
    // promise.
    QFuture<Picture> render(const QUrl& url) override
    {
        started.push_back(url.host());
        m_done = std::make_shared<QPromise<Picture>>();
        m_done->start();
        return m_done->future();
    }
    void abandon() override
    {
        ++abandoned;
        // Dropping the unfinished promise cancels its future, so the abandoned page can no longer
        // be answered.
        m_done = {};
    }
    // Answers the running page; the queue hears it at once (its delivery is not left for a later turn).
    void answer(std::optional<QByteArray> picture)
    {
        ASSERT_TRUE(m_done);
        // The member is emptied before the promise finishes, because the queue may react by
        // calling render() for the next page, which stores a new promise here. Clearing it
        // afterwards would throw that one away.
        const auto done = std::exchange(m_done, {});
        done->addResult(std::move(picture));
        done->finish();
        // When answer() returns, the next waiting page has been started, so the tests can answer
        // one page after another in a plain loop.
        QCoreApplication::sendPostedEvents();
    }
    bool running() const { return bool(m_done); }

    // Hosts in the order they were started, finished ones included; the last is the page started
    // most recently.
    std::vector<QString> started;
    int abandoned = 0;

private:
    std::shared_ptr<QPromise<Picture>> m_done;
};

QUrl pageSnapshotUrl(const QString& host) { return QUrl(QStringLiteral("https://%1/").arg(host)); }

// The queue is built from the policy and the renderer, so it must be declared after them; it is
// then also destroyed first.
struct PageSnapshotQueueTest : ::testing::Test {
    AddressPolicy policy;
    PageSnapshotFakeRenderer renderer;
    PageSnapshot queue { policy, renderer };
};

} // namespace

TEST_F(PageSnapshotQueueTest, FourBackfillsWhileBusyDropTheFirstAndRunNewestFirst)
{
    auto running = queue.enqueue(pageSnapshotUrl("busy.example"), false);
    ASSERT_EQ(renderer.started, std::vector<QString> { "busy.example" });
    std::vector<QFuture<PageSnapshot::Outcome>> backfills;
    for (const char* host : { "b1.example", "b2.example", "b3.example" })
        backfills.push_back(queue.enqueue(pageSnapshotUrl(host), true));
    for (const auto& future : backfills)
        EXPECT_FALSE(future.isFinished());
    backfills.push_back(queue.enqueue(pageSnapshotUrl("b4.example"), true));
    ASSERT_TRUE(backfills[0].isFinished()) << "the oldest waiting backfill is pushed out at once";
    EXPECT_TRUE(backfills[0].result().dropped);
    // The running page is not counted as waiting: b2, b3 and b4 remain.
    EXPECT_EQ(queue.waiting(), 3u);

    renderer.answer(QByteArray("busy"));
    ASSERT_TRUE(running.isFinished());
    EXPECT_EQ(running.result().picture, QByteArray("busy"));
    for (const char* picture : { "b4", "b3", "b2" })
        renderer.answer(QByteArray(picture));
    EXPECT_EQ(renderer.started, (std::vector<QString> { "busy.example", "b4.example", "b3.example", "b2.example" }));
    // Index i holds the request for host b(i + 1), so backfills[1] must get "b2" although b4 was
    // answered first: each picture reaches its own request.
    for (int i = 1; i < 4; ++i) {
        ASSERT_TRUE(backfills[std::size_t(i)].isFinished());
        EXPECT_FALSE(backfills[std::size_t(i)].result().dropped);
        EXPECT_EQ(backfills[std::size_t(i)].result().picture, QByteArray("b") + QByteArray::number(i + 1));
    }
    EXPECT_FALSE(queue.busy());
}

TEST_F(PageSnapshotQueueTest, ForegroundOvertakesWaitingBackfillsKeepsItsOrderAndIsNeverDropped)
{
    // This backfill finds the queue idle and starts at once; once running it can no longer be
    // pushed out.
    auto first = queue.enqueue(pageSnapshotUrl("running.example"), true);
    auto oldBackfill = queue.enqueue(pageSnapshotUrl("old.example"), true);
    std::vector<QFuture<PageSnapshot::Outcome>> foreground;
    for (int i = 0; i < 100; ++i) {
        foreground.push_back(queue.enqueue(pageSnapshotUrl(QStringLiteral("f%1.example").arg(i)), false));
        // The third of these backfills, n2, pushes out old.example, and each later one pushes out
        // the oldest left, until n97, n98 and n99 remain.
        queue.enqueue(pageSnapshotUrl(QStringLiteral("n%1.example").arg(i)), true);
    }
    EXPECT_EQ(queue.waiting(), 100u + 3u) << "every foreground request waits; three backfills at most";
    EXPECT_TRUE(oldBackfill.isFinished() && oldBackfill.result().dropped);
    renderer.answer(std::nullopt);
    // A renderer that gives no picture is not the same as a dropped request: both leave the
    // picture empty, but only the latter sets dropped.
    EXPECT_TRUE(first.isFinished() && !first.result().dropped && !first.result().picture);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(renderer.started.back(), QStringLiteral("f%1.example").arg(i));
        renderer.answer(QByteArray::number(i));
    }
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(foreground[std::size_t(i)].isFinished());
        EXPECT_EQ(foreground[std::size_t(i)].result().picture, QByteArray::number(i));
    }
    EXPECT_EQ(renderer.started.back(), QStringLiteral("n99.example")) << "then the newest backfill";
}

TEST_F(PageSnapshotQueueTest, RefusedAddressesAnswerWithoutQueueing)
{
    // One address for each reason to refuse: other schemes, private network addresses, the local
    // host and an unusual port. The answer is ready when enqueue() returns, without a turn of the
    // event loop.
    for (const char* url : { "ftp://files.example/a", "http://192.168.1.4/", "http://localhost/",
             "https://example.com:8080/", "http://10.0.0.1/", "file:///etc/passwd" }) {
        auto outcome = queue.enqueue(QUrl(QString::fromLatin1(url)), false);
        ASSERT_TRUE(outcome.isFinished()) << url;
        EXPECT_FALSE(outcome.result().dropped) << url;
        EXPECT_FALSE(outcome.result().picture) << url;
    }
    EXPECT_TRUE(renderer.started.empty());
    EXPECT_FALSE(queue.busy());
}

TEST(PageSnapshotOverflowTest, PushesOutTheOldestBackfillOnlyPastThree)
{
    // The flags run from the oldest request to the newest, true for a backfill, and drop is an
    // index into them. In the last case the backfills stand at 1, 3, 4 and 6, one too many, so 1
    // goes; the older foreground request at 0 is passed over.
    struct Case {
        std::vector<bool> flags;
        std::optional<std::size_t> drop;
    };
    const std::vector<Case> cases {
        { {}, std::nullopt },
        { { true, true, true }, std::nullopt },
        { { false, false, false, false, false }, std::nullopt },
        { { true, true, true, true }, 0 },
        { { false, true, false, true, true, false, true }, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageSnapshot::overflow(c.flags), c.drop);
}

TEST(PageSnapshotBudgetTest, AJobWhoseRendererNeverAnswersEndsAtItsBudgetAndTheNextStarts)
{
    AddressPolicy policy;
    PageSnapshotFakeRenderer renderer;
    PageSnapshot queue(policy, renderer, std::chrono::milliseconds(200));
    // The budget is 200 ms of real time; the 5 seconds below are only an upper bound for a slow
    // machine.
    auto stalled = queue.enqueue(pageSnapshotUrl("stall.example"), false);
    auto after = queue.enqueue(pageSnapshotUrl("after.example"), false);
    const auto outcome = pageSnapshotQueueWait(stalled, 5'000);
    EXPECT_FALSE(outcome.dropped);
    EXPECT_FALSE(outcome.picture);
    EXPECT_EQ(renderer.abandoned, 1);
    EXPECT_EQ(renderer.started.back(), QStringLiteral("after.example"));
    // The stalled page's promise went with abandon(), so this answer belongs to after.example. It
    // must come within that page's own budget.
    renderer.answer(QByteArray("late but current"));
    EXPECT_EQ(after.result().picture, QByteArray("late but current"));
}
