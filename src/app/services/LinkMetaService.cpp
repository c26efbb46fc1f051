/*
 * Answers a link's metadata from the cache, then from the store, and otherwise starts a fetch
 * whose result is written by store() and announced with refreshWanted(). Metadata that is good but
 * has no picture leads to a page snapshot, which takes the same way back. Two id sets keep
 * repeated card requests from multiplying the work: m_linkFetches for fetches under way,
 * m_snapshotAttempts for pictures already asked for.
 */
#include "app/services/LinkMetaService.h"

#include "app/model/CopyPaste.h"
#include "platform/FutureReply.h"
#include "store/HistoryStore.h"

#include <QDateTime>
#include <QPromise>

namespace velmo {

LinkMetaService::LinkMetaService(HistoryStore& store, LinkPreviews& previews, BoundedCache<LinkMeta>& cache, bool demo,
    std::function<bool()> previewsOn, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_previews(previews)
    , m_demo(demo)
    , m_previewsOn(std::move(previewsOn))
    , m_linkMetaCache(cache)
{
}

void LinkMetaService::remember(const QString& id, const LinkMeta& meta)
{
    m_linkMetaCache.insert(id, meta, CopyPaste::cost(meta));
}

std::optional<QUrl> LinkMetaService::address(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Strict mode refuses malformed text instead of repairing it. A bare host name still parses as
    // a valid relative URL, so the scheme check is what turns it away.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<LinkMeta> LinkMetaService::cached(const QString& id) const { return m_linkMetaCache.object(id); }

QFuture<std::optional<LinkMeta>> LinkMetaService::linkMeta(const Clip& clip)
{
    if (const auto meta = cached(clip.id)) {
        snapshotIfMissing(*meta, clip);
        return QtFuture::makeReadyFuture(std::optional<LinkMeta>(*meta));
    }
    return continueOn(m_store.linkMeta(clip.id), this, [this, clip](const StoreResult<std::optional<LinkMeta>>& row) {
        // A stored failure (ok false) counts as known here and is returned without a new fetch. A
        // read error is treated like a missing row and goes on to the fetch.
        if (row && *row) {
            remember(clip.id, **row);
            snapshotIfMissing(**row, clip);
            return std::optional<LinkMeta>(**row);
        }
        if (m_previewsOn())
            fetchLinkMeta(clip.id, clip.preview);
        return std::optional<LinkMeta>();
    });
}

void LinkMetaService::snapshotIfMissing(const LinkMeta& meta, const Clip& clip)
{
    if (!m_previewsOn() || m_demo || !meta.ok || meta.image || m_snapshotAttempts.contains(clip.id))
        return;
    const auto url = address(clip.preview);
    if (!url)
        return;
    // Marked before the request, so calls made while it waits do not queue another. The mark stays
    // when the page gave no picture, and the page is then not asked again during this object's
    // life.
    m_snapshotAttempts.insert(clip.id);
    const QString id = clip.id;
    whenReady(
        m_previews.enqueueSnapshot(*url, true), this, [this, id, meta](const LinkPreviews::SnapshotOutcome& outcome) {
            if (outcome.dropped) {
                m_snapshotAttempts.remove(id); // a later request may ask again
                return;
            }
            if (!outcome.picture)
                return;
            LinkMeta withPicture = meta;
            withPicture.image = outcome.picture;
            store(id, withPicture, true);
        });
}

void LinkMetaService::fetchLinkMeta(const QString& id, const std::optional<QString>& text)
{
    if (m_demo || !text || m_linkFetches.contains(id))
        return;
    const auto url = address(*text);
    if (!url)
        return;
    // Marked before the store is read, so a second call during that read stops at the check above.
    m_linkFetches.insert(id);
    const QUrl target = *url;
    const QFuture<std::optional<LinkMeta>> answer = continueOn(m_store.linkMeta(id), this,
        [this, id, target](const StoreResult<std::optional<LinkMeta>>& row) -> QFuture<std::optional<LinkMeta>> {
            // Only good metadata ends the work here; a stored failure is fetched again. The empty
            // answer tells the last step that there is nothing to write, which is why the id is
            // released here.
            if (row && *row && (*row)->ok) {
                m_linkFetches.remove(id);
                remember(id, **row);
                return QtFuture::makeReadyFuture(std::optional<LinkMeta>());
            }
            return continueOn(m_previews.fetch(target), this, [this, target](const LinkMeta& fetched) {
                // A failed fetch, or one that brought its own picture, needs no snapshot.
                if (!fetched.ok || fetched.image)
                    return QtFuture::makeReadyFuture(std::optional<LinkMeta>(fetched));
                return continueOn(m_previews.enqueueSnapshot(target, false), this,
                    [fetched](const LinkPreviews::SnapshotOutcome& outcome) {
                        LinkMeta meta = fetched;
                        // A dropped snapshot still lets the texts be stored. The id is not put in
                        // m_snapshotAttempts here, so a later linkMeta() can ask for the picture
                        // again.
                        meta.image = outcome.dropped ? std::nullopt : outcome.picture;
                        return std::optional<LinkMeta>(meta);
                    });
            }).unwrap();
        }).unwrap();
    whenReady(answer, this, [this, id](const std::optional<LinkMeta>& meta) {
        if (!meta)
            return;
        m_linkFetches.remove(id);
        // A failure is written too, but asks for no reload.
        store(id, *meta, meta->ok);
    });
}

void LinkMetaService::store(const QString& id, const LinkMeta& meta, bool refresh)
{
    // The cache is filled only after the write succeeded, and before refreshWanted(), so the
    // reload can be answered from memory.
    whenReady(m_store.setLinkMeta(meta, id, QDateTime::currentDateTime()), this,
        [this, id, meta, refresh](const StoreResult<void>& done) {
            if (!done) {
                Q_EMIT storeFailed(done.error());
                return;
            }
            if (meta.ok) {
                remember(id, meta);
            } else {
                // The store keeps good metadata over a failed fetch: cache what it holds, not the failure.
                whenReady(m_store.linkMeta(id), this, [this, id](const StoreResult<std::optional<LinkMeta>>& row) {
                    if (row && *row)
                        remember(id, **row);
                });
            }
            if (refresh)
                Q_EMIT refreshWanted();
        });
}

} // namespace velmo
