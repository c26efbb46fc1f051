/*
 * Answers the moodboard's requests by handing each one to a service the program already runs, and
 * returns that service's future. It keeps references to those services and owns none of them, so
 * they must outlive it. Link data is the one request with a choice of source.
 */
#include "moodboard/AppMoodboardSources.h"

#include "app/model/AppModel.h"
#include "app/model/CopyPaste.h"
#include "app/services/ThumbnailService.h"
#include "cards/CardLoads.h"
#include "cards/FileThumbnails.h"

namespace velmo {

AppMoodboardSources::AppMoodboardSources(
    AppModel& model, ThumbnailService& pictures, CardLoads& loads, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_pictures(pictures)
    , m_loads(loads)
    , m_scheduler(scheduler)
{
}

QFuture<std::optional<QImage>> AppMoodboardSources::previewImage(const Clip& clip)
{
    return m_pictures.previewImage(clip);
}

QFuture<std::optional<QImage>> AppMoodboardSources::thumbnail(const Clip& clip) { return m_pictures.thumbnail(clip); }

QFuture<std::optional<LinkMeta>> AppMoodboardSources::linkMeta(const Clip& clip)
{
    // A cache hit comes back as an already finished future, so the cards' loads are asked just
    // when the cache has nothing for this clip.
    if (auto cached = m_model.paste().linkMetaCache().object(clip.id))
        return QtFuture::makeReadyFuture(std::optional<LinkMeta>(std::move(*cached)));
    return m_loads.linkMeta(clip);
}

QFuture<std::optional<ClipboardPayload>> AppMoodboardSources::payload(const QString& id)
{
    return m_model.paste().payload(id);
}

QFuture<std::optional<QImage>> AppMoodboardSources::fileThumbnail(
    const QUrl& url, double side, double scale, std::chrono::milliseconds timeout)
{
    return FileThumbnails::thumbnail(url, side, scale, timeout, m_scheduler);
}

} // namespace velmo
