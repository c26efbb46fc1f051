#pragma once

#include "app/services/LinkPreviews.h"

#include <QList>
#include <QPromise>
#include <memory>

namespace velmo::test {

// Link previews answered by the test: every fetch and snapshot waits until the test resolves it.
class FakeLinkPreviews final : public LinkPreviews {
public:
    struct Fetch {
        QUrl url;
        std::shared_ptr<QPromise<LinkMeta>> promise;
    };
    struct Snapshot {
        QUrl url;
        bool backfill;
        std::shared_ptr<QPromise<SnapshotOutcome>> promise;
    };

    QFuture<LinkMeta> fetch(const QUrl& url) override
    {
        auto promise = std::make_shared<QPromise<LinkMeta>>();
        promise->start();
        fetches.append({ url, promise });
        // Mail and other non-web addresses are refused at once, as the real fetch does.
        if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
            answer(fetches.size() - 1, LinkMeta {});
        return promise->future();
    }
    QFuture<SnapshotOutcome> enqueueSnapshot(const QUrl& url, bool backfill) override
    {
        auto promise = std::make_shared<QPromise<SnapshotOutcome>>();
        promise->start();
        snapshots.append({ url, backfill, promise });
        return promise->future();
    }
    void answer(qsizetype fetch, const LinkMeta& meta)
    {
        fetches[fetch].promise->addResult(meta);
        fetches[fetch].promise->finish();
    }
    void answerSnapshot(qsizetype snapshot, const SnapshotOutcome& outcome)
    {
        snapshots[snapshot].promise->addResult(outcome);
        snapshots[snapshot].promise->finish();
    }

    QList<Fetch> fetches;
    QList<Snapshot> snapshots;
};

} // namespace velmo::test
