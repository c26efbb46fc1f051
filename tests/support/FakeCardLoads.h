/*
 * Hands out futures that stay pending until the test completes them. thumbnail() and linkMeta()
 * each append a request to their own list through start(), and finishThumbnail() and finishLink()
 * complete one by its position in that list. Icons are answered at once from a map.
 */
#pragma once

#include "cards/CardLoads.h"

#include <QPromise>
#include <memory>
#include <vector>

namespace velmo::test {

// Late loads that the test finishes by hand, in any order, after any reuse of the item that asked.
class FakeCardLoads final : public CardLoads {
public:
    template <typename T> struct Request {
        QString id;
        std::unique_ptr<QPromise<T>> promise;
    };

    QFuture<QImage> thumbnail(const Clip& clip) override { return start(m_thumbnails, clip.id); }
    QFuture<std::optional<LinkMeta>> linkMeta(const Clip& clip) override { return start(m_links, clip.id); }
    QImage applicationIcon(const QString& applicationId) override
    {
        ++iconLookups;
        return icons.value(applicationId);
    }

    void finishThumbnail(int i, const QImage& image) { finish(m_thumbnails, i, image); }
    void finishLink(int i, const std::optional<LinkMeta>& meta) { finish(m_links, i, meta); }
    int thumbnailRequests() const { return int(m_thumbnails.size()); }
    int linkRequests() const { return int(m_links.size()); }
    QString thumbnailId(int i) const { return m_thumbnails.at(i).id; }

    QHash<QString, QImage> icons;
    int iconLookups = 0;

private:
    template <typename T> static QFuture<T> start(std::vector<Request<T>>& list, const QString& id)
    {
        auto promise = std::make_unique<QPromise<T>>();
        promise->start();
        QFuture<T> future = promise->future();
        list.push_back({ id, std::move(promise) });
        return future;
    }
    template <typename T> static void finish(std::vector<Request<T>>& list, int i, const T& value)
    {
        // Finished requests stay in the list, so positions do not shift: after asking for a, then
        // b, index 1 answers b while a still waits at 0.
        QPromise<T>& p = *list.at(i).promise;
        p.addResult(value);
        p.finish();
    }

    // Destroying the fake cancels the futures still pending, as QPromise does when it goes away
    // unfinished.
    std::vector<Request<QImage>> m_thumbnails;
    std::vector<Request<std::optional<LinkMeta>>> m_links;
};

} // namespace velmo::test
