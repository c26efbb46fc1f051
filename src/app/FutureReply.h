#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <utility>

namespace velmo {

// Continues with a future's result on the thread of `context`, and never after `context` is gone. Qt 6.4's
// QFuture::then(context, ...) asserts (and in release builds calls into a null object) when the context is
// destroyed before the future finishes; a watcher owned by the context is disconnected with it instead.
template <typename T, typename F> void whenReady(QFuture<T> future, QObject* context, F&& continuation)
{
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
        [watcher, continuation = std::forward<F>(continuation)]() mutable {
            watcher->deleteLater();
            continuation(watcher->future().result());
        });
    watcher->setFuture(std::move(future));
}

} // namespace velmo
