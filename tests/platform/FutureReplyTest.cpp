#include "platform/FutureReply.h"
#include "support/FakeScheduler.h"
#include "support/TimerMarker.h"

#include <QCoreApplication>
#include <QPromise>
#include <QTest>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// Freed memory is filled with garbage, so that a read of it inside Qt (which carries no sanitizer of its own)
// follows no stale pointer quietly but faults. Added to the project's defaults (cmake/SanitizerDefaults.cpp).
extern "C" const char* velmo_sanitizer_options() { return "max_free_fill_size=4096:free_fill_byte=190"; }
#endif

namespace {

// One continuation form under test: attaches to `source` with `context` and counts runs in `ran`. The answer
// is the chained future (finished with 7 when the continuation ran), or none for the fire-and-forget form.
struct FutureReplyIdiom {
    const char* name;
    std::function<std::optional<QFuture<int>>(QFuture<int> source, QObject* context, int& ran)> attach;
};

const FutureReplyIdiom futureReplyIdioms[] = {
    { "whenReady",
        [](QFuture<int> source, QObject* context, int& ran) -> std::optional<QFuture<int>> {
            velmo::whenReady(source, context, [&ran](int) { ++ran; });
            return std::nullopt;
        } },
    { "continueOn",
        [](QFuture<int> source, QObject* context, int& ran) -> std::optional<QFuture<int>> {
            return velmo::continueOn(source, context, [&ran](int value) {
                ++ran;
                return value + 4;
            });
        } },
    { "continueOn of a QFuture<void>",
        [](QFuture<int> source, QObject* context, int& ran) -> std::optional<QFuture<int>> {
            const QFuture<void> done = source.then(QtFuture::Launch::Sync, [](int) {});
            return velmo::continueOn(done, context, [&ran]() {
                ++ran;
                return 7;
            });
        } },
    { "continueOn returning a future, unwrapped",
        [](QFuture<int> source, QObject* context, int& ran) -> std::optional<QFuture<int>> {
            return velmo::continueOn(source, context, [&ran](int value) {
                ++ran;
                return QtFuture::makeReadyFuture(value + 4);
            }).unwrap();
        } },
    { "a chain of two continueOn",
        [](QFuture<int> source, QObject* context, int& ran) -> std::optional<QFuture<int>> {
            const QFuture<int> first = velmo::continueOn(source, context, [&ran](int value) {
                ++ran;
                return value + 1;
            });
            return velmo::continueOn(first, context, [](int value) { return value + 3; });
        } },
};

// Where the source future is finished from: the context's own thread, or a worker as the store does.
enum class FutureReplyFinisher { sameThread, workerThread };

void finishFutureReplySource(FutureReplyFinisher finisher, const std::function<void()>& how)
{
    if (finisher == FutureReplyFinisher::sameThread) {
        how();
        return;
    }
    std::thread worker(how);
    worker.join();
}

bool settleFutureReply(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5'000); }

} // namespace

TEST(FutureReplyTest, AContinuationRunsOnItsContextsThreadAndAnswersTheChain)
{
    for (const auto& idiom : futureReplyIdioms) {
        for (const auto finisher : { FutureReplyFinisher::sameThread, FutureReplyFinisher::workerThread }) {
            SCOPED_TRACE(idiom.name);
            SCOPED_TRACE(finisher == FutureReplyFinisher::sameThread ? "same thread" : "worker thread");
            QObject context;
            QPromise<int> promise;
            promise.start();
            int ran = 0;
            const auto chained = idiom.attach(promise.future(), &context, ran);
            finishFutureReplySource(finisher, [&promise] {
                promise.addResult(3);
                promise.finish();
            });
            // Never inside the call that finished the source: on a later turn of the context's loop.
            EXPECT_EQ(ran, 0);
            ASSERT_TRUE(settleFutureReply([&] { return ran == 1 && (!chained || chained->isFinished()); }));
            if (chained) {
                EXPECT_FALSE(chained->isCanceled());
                ASSERT_EQ(chained->resultCount(), 1);
                EXPECT_EQ(chained->result(), 7);
            }
        }
    }
}

TEST(FutureReplyTest, AContextDestroyedFirstRunsNothingAndItsChainEndsCancelled)
{
    for (const auto& idiom : futureReplyIdioms) {
        for (const auto finisher : { FutureReplyFinisher::sameThread, FutureReplyFinisher::workerThread }) {
            SCOPED_TRACE(idiom.name);
            SCOPED_TRACE(finisher == FutureReplyFinisher::sameThread ? "same thread" : "worker thread");
            QPromise<int> promise;
            promise.start();
            int ran = 0;
            auto context = std::make_unique<QObject>();
            const auto chained = idiom.attach(promise.future(), context.get(), ran);
            context.reset();
            // A chain ends as soon as its context is gone: a caller waiting on it is not left hanging.
            if (chained) {
                EXPECT_TRUE(chained->isFinished());
                EXPECT_TRUE(chained->isCanceled());
            }
            finishFutureReplySource(finisher, [&promise] {
                promise.addResult(3);
                promise.finish();
            });
            // Whatever the source's end set going was posted before this marker.
            ASSERT_TRUE(velmo::test::waitPastPostedEvents());
            EXPECT_EQ(ran, 0);
        }
    }
}

TEST(FutureReplyTest, AContextDestroyedAfterTheFutureFinishedButBeforeItsTurnRunsNothing)
{
    for (const auto& idiom : futureReplyIdioms) {
        SCOPED_TRACE(idiom.name);
        QPromise<int> promise;
        promise.start();
        int ran = 0;
        auto context = std::make_unique<QObject>();
        const auto chained = idiom.attach(promise.future(), context.get(), ran);
        promise.addResult(3);
        promise.finish();
        context.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, 0);
        if (chained) {
            EXPECT_TRUE(chained->isFinished());
            EXPECT_TRUE(chained->isCanceled());
        }
    }
}

TEST(FutureReplyTest, ACancelledOrFailedFutureRunsNothingAndCancelsOrFailsTheChain)
{
    for (const bool fails : { false, true }) {
        for (const auto& idiom : futureReplyIdioms) {
            SCOPED_TRACE(idiom.name);
            SCOPED_TRACE(fails ? "failed" : "cancelled");
            QObject context;
            QPromise<int> promise;
            promise.start();
            int ran = 0;
            const auto chained = idiom.attach(promise.future(), &context, ran);
            if (fails)
                promise.setException(std::make_exception_ptr(std::runtime_error("gone")));
            else
                promise.future().cancel();
            promise.finish();
            if (chained) {
                ASSERT_TRUE(settleFutureReply([&] { return chained->isFinished(); }));
            }
            ASSERT_TRUE(velmo::test::waitPastPostedEvents());
            EXPECT_EQ(ran, 0);
            if (!chained)
                continue;
            EXPECT_TRUE(chained->isCanceled());
            if (fails) {
                QFuture<int> failed = *chained;
                EXPECT_THROW(failed.waitForFinished(), std::runtime_error);
            }
        }
    }
}

// Waiters that must be answered however the work ends: a result is passed on, a cancelled or failed future
// answers the default, and nothing runs once the context is gone.
TEST(FutureReplyTest, WhenSettledAnswersEveryEndingWithTheResultOrTheDefault)
{
    enum class Ending { result, cancelled, failed, contextGone };
    const struct {
        const char* name;
        Ending ending;
        std::optional<int> expected; // none: the continuation never runs
    } cases[] = {
        { "a result", Ending::result, 5 },
        { "cancelled", Ending::cancelled, 0 },
        { "failed", Ending::failed, 0 },
        { "the context destroyed first", Ending::contextGone, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = std::make_unique<QObject>();
        QPromise<int> promise;
        promise.start();
        std::optional<int> answered;
        velmo::whenSettled(promise.future(), context.get(), [&answered](int value) { answered = value; });
        switch (c.ending) {
        case Ending::result:
            promise.addResult(5);
            break;
        case Ending::cancelled:
            promise.future().cancel();
            break;
        case Ending::failed:
            promise.setException(std::make_exception_ptr(std::runtime_error("gone")));
            break;
        case Ending::contextGone:
            context.reset();
            break;
        }
        promise.finish();
        ASSERT_TRUE(velmo::test::waitPastPostedEvents());
        EXPECT_EQ(answered, c.expected);
    }
}

// A time limit on work that ends in every way, before and after the limit. The work is handed over as producers
// hand theirs: a continuation of their own (then()) whose future they keep no longer. Under AddressSanitizer a
// time-out that cancelled work which had finished walked into the freed continuations.
TEST(FutureReplyTest, ATimeLimitAnswersTheWorkOrTheFallbackAndNeverCancelsFinishedWork)
{
    enum class Ending { finishedBefore, finishedOnAWorker, never, cancelled, failed, finishedAfterTheLimit };
    const struct {
        const char* name;
        Ending ending;
        int expected;
        bool workCancelled; // a failed future counts as cancelled too
    } cases[] = {
        { "work already finished when the limit is set", Ending::finishedBefore, 5, false },
        { "work finished on a worker within the limit", Ending::finishedOnAWorker, 5, false },
        { "work that never ends", Ending::never, -1, true },
        { "work cancelled by its producer", Ending::cancelled, -1, true },
        { "work that fails", Ending::failed, -1, true },
        { "work finished after the limit", Ending::finishedAfterTheLimit, -1, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        velmo::test::FakeScheduler scheduler;
        QPromise<int> source;
        source.start();
        const auto finish = [&source](int value) {
            source.addResult(value);
            source.finish();
        };
        if (c.ending == Ending::finishedBefore)
            finish(5);
        const QFuture<int> work = source.future().then(QtFuture::Launch::Sync, [](int value) { return value; });
        const QFuture<int> answer = velmo::withTimeLimit(work, std::chrono::milliseconds(50), scheduler, -1);
        switch (c.ending) {
        case Ending::finishedOnAWorker:
            std::thread([&finish] { finish(5); }).join();
            break;
        case Ending::cancelled:
            source.future().cancel();
            source.finish();
            break;
        case Ending::failed:
            source.setException(std::make_exception_ptr(std::runtime_error("gone")));
            source.finish();
            break;
        default:
            break;
        }
        scheduler.advance(std::chrono::milliseconds(50));
        if (c.ending == Ending::finishedAfterTheLimit)
            finish(5);
        ASSERT_TRUE(answer.isFinished());
        ASSERT_EQ(answer.resultCount(), 1);
        EXPECT_EQ(answer.result(), c.expected);
        EXPECT_EQ(work.isCanceled(), c.workCancelled);
        EXPECT_EQ(scheduler.pendingCount(), 0u);
        if (c.ending == Ending::never) {
            source.future().cancel();
            source.finish();
        }
    }
}

// Work that finishes on another thread just as the time-out runs: whichever comes first answers, once, and the
// time-out never touches the continuations the work is running.
TEST(FutureReplyTest, ATimeLimitRacingTheWorksEndAnswersOnce)
{
    for (int round = 0; round < 200; ++round) {
        velmo::test::FakeScheduler scheduler;
        QPromise<int> source;
        source.start();
        const QFuture<int> answer
            = velmo::withTimeLimit(source.future().then(QtFuture::Launch::Sync, [](int value) { return value; }),
                std::chrono::milliseconds(50), scheduler, -1);
        std::thread worker([&source] {
            source.addResult(5);
            source.finish();
        });
        scheduler.advance(std::chrono::milliseconds(50));
        worker.join();
        ASSERT_TRUE(answer.isFinished());
        ASSERT_EQ(answer.resultCount(), 1);
        EXPECT_TRUE(answer.result() == 5 || answer.result() == -1);
    }
}
