#pragma once

#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace velmo {

// The one way we continue with a future on a QObject's thread. Qt 6.4's QFuture::then(context, ...) asserts
// (and in release builds calls into a null object) when the context is destroyed before the future finishes.
// Here a watcher owned by the context carries the continuation instead: it goes with the context, so a
// continuation never runs after its context is gone. Both forms continue on a later turn of the context's
// event loop, also for a future that has already finished.

namespace FutureReplyDetail {
    template <typename T, typename F> struct Continued {
        using type = std::invoke_result_t<F, const T&>;
    };
    template <typename F> struct Continued<void, F> {
        using type = std::invoke_result_t<F>;
    };

    template <typename T, typename F> auto call(const QFuture<T>& future, F& continuation)
    {
        if constexpr (std::is_void_v<T>)
            return continuation();
        else
            return continuation(future.result());
    }

    // The two sides of a time limit on one piece of work: whichever comes first answers, the other finds it
    // answered. It holds the futures of its own continuations on the work for as long as the time-out may still
    // cancel the work: Qt 6.4's cancel() walks the work's chain of continuations, and one whose future was let go
    // after it ran is freed memory by then.
    template <typename T> struct TimeLimit {
        std::mutex lock;
        bool answered = false;
        QPromise<T> answer;
        QFuture<T> work;
        QFuture<T> finished; // the continuation that answers with the work's result
        QFuture<T> dropped; // the one that answers when the work ends cancelled

        // Answers with `value` unless answered already. At the time-out (`giveUp`) the work is cancelled first,
        // unless it has finished, while the continuations it would walk are still held.
        void settle(T value, bool giveUp)
        {
            {
                const std::lock_guard guard(lock);
                if (std::exchange(answered, true))
                    return;
                if (giveUp && !work.isFinished())
                    work.cancel();
                // Nothing cancels the work after this: its continuations may go whenever the work lets them.
                work = QFuture<T>();
                finished = QFuture<T>();
                dropped = QFuture<T>();
            }
            answer.addResult(std::move(value));
            answer.finish();
        }
    };
} // namespace FutureReplyDetail

// Cancels `future` unless it has finished: the one way the program gives up on a future. A finished future is
// left as it is (cancelling it is no use, and in Qt 6.4 touches continuations that may be gone).
template <typename T> void cancelUnfinished(QFuture<T>& future)
{
    if (!future.isFinished())
        future.cancel();
}

// The one way to put a time limit on a future: the answer is the work's result, or `fallback` when `limit`
// passes first (or the work ends cancelled or failed). At the time-out the work is cancelled unless it has
// finished, and the continuations the limit made on it live until then. The work may finish on any thread;
// the time-out runs on the scheduler's (the GUI thread).
template <typename T>
QFuture<T> withTimeLimit(QFuture<T> work, std::chrono::milliseconds limit, Scheduler& scheduler, T fallback = T {})
{
    auto race = std::make_shared<FutureReplyDetail::TimeLimit<T>>();
    race->answer.start();
    QFuture<T> answer = race->answer.future();
    race->work = work;
    // A work that has already finished answers inside then().
    QFuture<T> finished = work.then(QtFuture::Launch::Sync, [race, fallback](const QFuture<T>& done) {
        race->settle(done.resultCount() > 0 ? done.result() : fallback, false);
        return fallback;
    });
    QFuture<T> dropped = finished.onCanceled([race, fallback]() {
        race->settle(fallback, false);
        return fallback;
    });
    {
        const std::lock_guard guard(race->lock);
        if (!race->answered) {
            race->finished = std::move(finished);
            race->dropped = std::move(dropped);
        }
    }
    // The time-out belongs to no caller: it must come even when whoever waits on the answer is gone, so that
    // the work is still given up on. It lives as long as the program.
    scheduler.after(limit, QCoreApplication::instance(), [race, fallback]() { race->settle(fallback, true); });
    return answer;
}

// Runs `continuation` with the future's result (nothing for a QFuture<void>) on the thread of `context`,
// unless `context` is destroyed first. A cancelled (or failed) future runs no continuation.
template <typename T, typename F> void whenReady(QFuture<T> future, QObject* context, F&& continuation)
{
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
        [watcher, continuation = std::forward<F>(continuation)]() mutable {
            watcher->deleteLater();
            const QFuture<T> done = watcher->future();
            if (done.isCanceled())
                return;
            FutureReplyDetail::call(done, continuation);
        });
    watcher->setFuture(std::move(future));
}

// Like whenReady, but a future that ends cancelled or failed runs `continuation` too, with a default T (no
// picture, no value): for waiters that must be answered however the work ends.
template <typename T, typename F> void whenSettled(QFuture<T> future, QObject* context, F&& continuation)
{
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
        [watcher, continuation = std::forward<F>(continuation)]() mutable {
            watcher->deleteLater();
            const QFuture<T> done = watcher->future();
            continuation(!done.isCanceled() && done.resultCount() > 0 ? done.result() : T {});
        });
    watcher->setFuture(std::move(future));
}

// The chaining form of whenReady: the returned future answers what `continuation` returns (a continuation
// that returns a QFuture gives a QFuture<QFuture<...>> to unwrap(), as with then()). When `context` is
// destroyed before the continuation ran, or `future` is cancelled, the returned future finishes cancelled, so
// a caller waiting on it never hangs; a failure of `future` is passed on.
template <typename T, typename F>
auto continueOn(QFuture<T> future, QObject* context, F&& continuation)
    -> QFuture<typename FutureReplyDetail::Continued<T, std::decay_t<F>>::type>
{
    using R = typename FutureReplyDetail::Continued<T, std::decay_t<F>>::type;
    // Shared with the watcher's connection: when the watcher goes with its context, the last owner destroys
    // the unfinished promise, which cancels and finishes its future.
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> answer = promise->future();
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
        [watcher, promise, continuation = std::forward<F>(continuation)]() mutable {
            watcher->deleteLater();
            QFuture<T> done = watcher->future();
            if (done.isCanceled()) {
#ifndef QT_NO_EXCEPTIONS
                try {
                    done.waitForFinished(); // throws what the future failed with
                } catch (...) {
                    promise->setException(std::current_exception());
                    promise->finish();
                    return;
                }
#endif
                promise->future().cancel();
                promise->finish();
                return;
            }
            if constexpr (std::is_void_v<R>) {
                FutureReplyDetail::call(done, continuation);
            } else {
                promise->addResult(FutureReplyDetail::call(done, continuation));
            }
            promise->finish();
        });
    watcher->setFuture(std::move(future));
    return answer;
}

} // namespace velmo
