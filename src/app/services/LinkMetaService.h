#pragma once

#include "app/services/LinkPreviews.h"
#include "images/BoundedCache.h"
#include "model/Clip.h"
#include "model/LinkMeta.h"
#include "model/StoreError.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <functional>
#include <optional>

namespace velmo {

class HistoryStore;

// Link metadata for the model: answers cards from memory or the store, fetches metadata for new links once
// per item at a time, and asks for a page snapshot when the metadata has no picture. GUI thread.
class LinkMetaService final : public QObject {
    Q_OBJECT
public:
    // `previewsOn` reads the user's link-preview switch at the moment of use. `cache` is the model's bounded
    // cache of link metadata (it outlives the service).
    LinkMetaService(HistoryStore& store, LinkPreviews& previews, BoundedCache<LinkMeta>& cache, bool demo,
        std::function<bool()> previewsOn, QObject* parent = nullptr);

    // What is known now; may start a fetch or a snapshot whose result arrives through a list reload.
    QFuture<std::optional<LinkMeta>> linkMeta(const Clip& clip);
    // Starts a fetch for one item unless one runs or the text is no address (capture road and linkMeta).
    void fetchLinkMeta(const QString& id, const std::optional<QString>& text);

    // The address in a link item's text: trimmed of white space at both ends; none when it is not a URL.
    static std::optional<QUrl> address(const QString& text);

    bool fetching(const QString& id) const { return m_linkFetches.contains(id); }
    std::optional<LinkMeta> cached(const QString& id) const;
    // The platform may drop cached entries at any time; so may the tests.
    void clearCache() { m_linkMetaCache.clear(); }

Q_SIGNALS:
    // New metadata worth showing was stored: the list should reload (no debounce, not from the start).
    void refreshWanted();
    // A store write failed; the model reports it.
    void storeFailed(const StoreError& error);

private:
    // Keeps one entry in the cache, at its cost in bytes.
    void remember(const QString& id, const LinkMeta& meta);
    void snapshotIfMissing(const LinkMeta& meta, const Clip& clip);
    void store(const QString& id, const LinkMeta& meta, bool refresh);

    HistoryStore& m_store;
    LinkPreviews& m_previews;
    bool m_demo;
    std::function<bool()> m_previewsOn;
    QSet<QString> m_linkFetches;
    BoundedCache<LinkMeta>& m_linkMetaCache;
    QSet<QString> m_snapshotAttempts;
};

} // namespace velmo
