#pragma once

#include "app/services/LinkPreviews.h"
#include "web/GuardedDownload.h"

#include <QMutex>
#include <QPromise>
#include <QThreadPool>
#include <atomic>
#include <deque>
#include <memory>

namespace velmo {

class AddressPolicy;
class HostResolver;
class HostVetting;
class LinkFetch;
class PageSnapshot;
class WebHelperClient;

// The link-preview services the model asks for: metadata fetches run on a few worker threads of their own,
// taking requests from a bounded queue; when more are waiting than it holds, the oldest waiting one is
// answered with the empty value (the model stores it as a failed fetch, which a later copy retries). Page
// snapshots go through the one snapshot queue to the web helper, which is started on the first one. Fetch
// answers arrive on a worker thread, snapshot answers on the GUI thread; the model continues them on its own.
// Created and destroyed on the GUI thread.
class LinkPreviewService final : public LinkPreviews {
public:
    static constexpr int workers = 2;
    static constexpr int maxWaiting = 64;

    // The program passes nothing: public addresses only, the system resolver, the standard limits.
    // `helperPaths`: where the web helper is (none: beside the program or in its library folder).
    explicit LinkPreviewService(std::shared_ptr<const AddressPolicy> policy = {},
        std::shared_ptr<HostResolver> resolver = {}, GuardedDownload::Limits limits = {}, QStringList helperPaths = {});
    // Running fetches are cancelled and waited for; waiting ones are answered with the empty value.
    ~LinkPreviewService() override;

    QFuture<LinkMeta> fetch(const QUrl& url) override;
    QFuture<SnapshotOutcome> enqueueSnapshot(const QUrl& url, bool backfill) override;

    qsizetype waiting() const;
    // The web helper, which also shows live pages.
    WebHelperClient& webHelper() { return *m_helper; }

private:
    struct Request {
        QUrl url;
        std::shared_ptr<QPromise<LinkMeta>> promise;
    };

    void work();

    std::shared_ptr<const AddressPolicy> m_policy;
    std::unique_ptr<HostVetting> m_vetting;
    std::unique_ptr<GuardedDownload> m_download;
    std::unique_ptr<LinkFetch> m_fetch;
    std::unique_ptr<WebHelperClient> m_helper;
    std::unique_ptr<PageSnapshot> m_snapshots;
    mutable QMutex m_mutex;
    std::deque<Request> m_waiting;
    int m_running = 0;
    std::atomic<bool> m_stopping { false };
    QThreadPool m_pool;
};

} // namespace velmo
