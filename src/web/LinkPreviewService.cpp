/*
 * Runs metadata fetches on a small pool fed by one queue, and hands snapshots straight to their
 * own queue. The mutex guards both the waiting requests and the count of running workers, so
 * queuing a request and a worker's decision to exit cannot interleave. Whoever removes a request
 * from the queue, be it a worker, an overflowing fetch or the destructor, must answer its promise
 * once.
 */
#include "web/LinkPreviewService.h"

#include "web/AddressPolicy.h"
#include "web/HostVetting.h"
#include "web/LinkFetch.h"
#include "web/PageSnapshot.h"
#include "web/SystemHostResolver.h"
#include "web/WebHelperClient.h"

#include <QCoreApplication>

namespace velmo {

namespace {

    void linkPreviewAnswer(QPromise<LinkMeta>& promise, const LinkMeta& meta)
    {
        // A QPromise destroyed unfinished leaves its future cancelled and without a result, so
        // even dropped requests get an empty value here.
        promise.addResult(meta);
        promise.finish();
    }

} // namespace

// Members are initialised in declaration order, and later ones are built from earlier ones: keep
// that order in the class. The resolver is copied for the vetting because the helper's initialiser
// reads it again.
LinkPreviewService::LinkPreviewService(std::shared_ptr<const AddressPolicy> policy,
    std::shared_ptr<HostResolver> resolver, GuardedDownload::Limits limits, QStringList helperPaths)
    : m_policy(policy ? std::move(policy) : std::make_shared<const AddressPolicy>())
    , m_vetting(std::make_unique<HostVetting>(resolver ? resolver : std::make_shared<SystemHostResolver>(), m_policy))
    , m_download(std::make_unique<GuardedDownload>(*m_vetting, limits))
    , m_fetch(std::make_unique<LinkFetch>(*m_policy, *m_download))
    , m_helper(std::make_unique<WebHelperClient>(helperPaths.isEmpty()
              ? WebHelperClient::defaultPaths(QCoreApplication::applicationDirPath())
              : std::move(helperPaths),
          m_policy, resolver))
    , m_snapshots(std::make_unique<PageSnapshot>(*m_policy, *m_helper))
{
    m_pool.setMaxThreadCount(workers);
    m_pool.setObjectName(QStringLiteral("LinkPreviewService"));
}

LinkPreviewService::~LinkPreviewService()
{
    m_snapshots.reset();
    // Set before the queue is emptied, so a worker that has already taken a request sees it;
    // running fetches hold this same flag as their cancel flag.
    m_stopping = true;
    std::deque<Request> dropped;
    {
        QMutexLocker lock(&m_mutex);
        dropped.swap(m_waiting);
    }
    // Answered outside the lock, since finishing a promise can run a continuation on this thread,
    // and one that called back into this object would deadlock on the mutex.
    for (Request& request : dropped)
        linkPreviewAnswer(*request.promise, LinkMeta {});
    m_pool.waitForDone();
}

QFuture<LinkMeta> LinkPreviewService::fetch(const QUrl& url)
{
    auto promise = std::make_shared<QPromise<LinkMeta>>();
    promise->start();
    QFuture<LinkMeta> future = promise->future();
    std::optional<Request> pushedOut;
    bool startWorker = false;
    {
        QMutexLocker lock(&m_mutex);
        m_waiting.push_back({ url, promise });
        // The new request is added first, so a 65th pushes out the oldest and is never dropped
        // itself.
        if (qsizetype(m_waiting.size()) > maxWaiting) {
            pushedOut = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        if (m_running < workers) {
            // Counted before the pool starts the worker, so concurrent callers cannot start more
            // than the limit.
            ++m_running;
            startWorker = true;
        }
    }
    if (pushedOut)
        linkPreviewAnswer(*pushedOut->promise, LinkMeta {});
    if (startWorker)
        m_pool.start([this] { work(); });
    return future;
}

void LinkPreviewService::work()
{
    for (;;) {
        Request request;
        {
            QMutexLocker lock(&m_mutex);
            if (m_waiting.empty()) {
                // Decremented under the same lock that found the queue empty: a request queued
                // afterwards sees the lower count and starts a new worker.
                --m_running;
                return;
            }
            request = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        const LinkMeta meta = m_stopping ? LinkMeta {} : m_fetch->fetch(request.url, &m_stopping);
        linkPreviewAnswer(*request.promise, meta);
    }
}

QFuture<LinkPreviews::SnapshotOutcome> LinkPreviewService::enqueueSnapshot(const QUrl& url, bool backfill)
{
    return m_snapshots->enqueue(url, backfill);
}

qsizetype LinkPreviewService::waiting() const
{
    QMutexLocker lock(&m_mutex);
    return qsizetype(m_waiting.size());
}

} // namespace velmo
