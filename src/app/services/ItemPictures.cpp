/*
 * Runs at most one thumbnail job at a time for an item: load() reads the payload when only the id
 * is known, start() turns repeats away, draw() makes and stores the bytes, and finish() answers
 * the future. m_running holds the promises of jobs under way, so later callers share them, while
 * m_tried keeps the id after the job has ended. Each path of a started job has to reach finish(),
 * or its callers would go on waiting.
 */
#include "app/services/ItemPictures.h"

#include "platform/FutureReply.h"
#include "platform/PictureThumbnails.h"
#include "store/HistoryStore.h"

#include <QPromise>

namespace velmo {

ItemPictures::ItemPictures(HistoryStore& store, PictureThumbnails& maker, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_maker(maker)
{
}

ItemPictures::~ItemPictures()
{
    // Those still waiting are answered with nothing rather than left hanging.
    for (const auto& answer : std::as_const(m_running)) {
        answer->addResult(std::nullopt);
        answer->finish();
    }
}

QFuture<ItemPictures::Bytes> ItemPictures::makePicture(const QString& id, const ClipboardPayload& payload)
{
    return start(id, payload, false);
}

QFuture<ItemPictures::Bytes> ItemPictures::makePicture(const QString& id) { return load(id, false); }

QFuture<ItemPictures::Bytes> ItemPictures::remakePicture(const QString& id) { return load(id, true); }

QFuture<ItemPictures::Bytes> ItemPictures::start(const QString& id, const ClipboardPayload& payload, bool replace)
{
    if (const auto running = m_running.value(id))
        return running->future();
    // A payload without a picture is turned away before the id enters m_tried, so it does not use
    // up the item's one try. Once an id is in there, remakePicture() is answered with none too.
    if (m_tried.contains(id) || (!payload.imageData() && !HistoryStore::pictureFile(payload)))
        return QtFuture::makeReadyFuture(Bytes());
    m_tried.insert(id);
    auto answer = std::make_shared<QPromise<Bytes>>();
    answer->start();
    // Entered before any work starts, because draw() can call finish() at once and finish() finds
    // the promise only here. The local pointer keeps the promise alive for the return below.
    m_running.insert(id, answer);
    if (replace) {
        draw(id, payload);
        return answer->future();
    }
    // A thumbnail already stored (a copy made again) is kept; a read error does not stop the work.
    whenReady(m_store.thumbnail(id), this, [this, id, payload](const StoreResult<std::optional<QByteArray>>& stored) {
        if (stored && *stored && !(*stored)->isEmpty())
            return finish(id, std::nullopt);
        draw(id, payload);
    });
    return answer->future();
}

QFuture<ItemPictures::Bytes> ItemPictures::load(const QString& id, bool replace)
{
    if (const auto running = m_running.value(id))
        return running->future();
    if (m_tried.contains(id))
        return QtFuture::makeReadyFuture(Bytes());
    // Answered with the drawing's answer; unanswered when this goes first, which ends the future cancelled.
    auto answer = std::make_shared<QPromise<Bytes>>();
    answer->start();
    whenReady(m_store.payload(id), this,
        [this, id, replace, answer](const StoreResult<std::optional<ClipboardPayload>>& payload) {
            const auto answerWith = [answer](const Bytes& bytes) {
                answer->addResult(bytes);
                answer->finish();
            };
            if (!payload || !*payload)
                return answerWith(std::nullopt);
            // Nothing marks the id while the payload is read, so two loads of one item can
            // overlap. start() checks again, and the second load then joins the first one's job,
            // whatever its own replace flag says.
            whenSettled(start(id, **payload, replace), this, answerWith);
        });
    return answer->future();
}

void ItemPictures::draw(const QString& id, const ClipboardPayload& payload)
{
    QFuture<Bytes> drawn;
    if (const auto data = payload.imageData())
        drawn = m_maker.pictureThumbnailOf(*data);
    else if (const auto file = HistoryStore::pictureFile(payload))
        drawn = m_maker.pictureThumbnail(*file);
    else
        return finish(id, std::nullopt);
    whenSettled(drawn, this, [this, id](const Bytes& thumbnail) {
        // Empty bytes count as a failed drawing and never reach the store.
        if (!thumbnail || thumbnail->isEmpty())
            return finish(id, std::nullopt);
        whenReady(m_store.setThumbnail(id, *thumbnail), this, [this, id, thumbnail](const StoreResult<void>& stored) {
            if (!stored)
                return finish(id, std::nullopt);
            // Answered only after the write succeeded, so a caller that gets bytes can rely on the
            // history having them.
            finish(id, thumbnail);
            Q_EMIT pictureStored(id);
        });
    });
}

void ItemPictures::finish(const QString& id, const Bytes& bytes)
{
    // Taken out before answering, so the job no longer counts as running when its callers hear of
    // it, and a second finish() does nothing.
    const auto answer = m_running.take(id);
    if (!answer)
        return;
    answer->addResult(bytes);
    answer->finish();
}

} // namespace velmo
