#pragma once

#include "moodboard/MoodboardSources.h"

#include <QObject>

namespace velmo {

class AppModel;
class CardLoads;
class Scheduler;
class ThumbnailService;

// The moodboard's sources in the running program: pictures from the model's picture service, link page
// data through the cards' loads, stored contents from the history and file thumbnails raced against their
// time-out. GUI thread.
class AppMoodboardSources final : public QObject, public MoodboardSources {
    Q_OBJECT
public:
    AppMoodboardSources(
        AppModel& model, ThumbnailService& pictures, CardLoads& loads, Scheduler& scheduler, QObject* parent = nullptr);

    QFuture<std::optional<QImage>> previewImage(const Clip& clip) override;
    QFuture<std::optional<QImage>> thumbnail(const Clip& clip) override;
    QFuture<std::optional<LinkMeta>> linkMeta(const Clip& clip) override;
    QFuture<std::optional<ClipboardPayload>> payload(const QString& id) override;
    QFuture<std::optional<QImage>> fileThumbnail(
        const QUrl& url, double side, double scale, std::chrono::milliseconds timeout) override;

private:
    AppModel& m_model;
    ThumbnailService& m_pictures;
    CardLoads& m_loads;
    Scheduler& m_scheduler;
};

} // namespace velmo
