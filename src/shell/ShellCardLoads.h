#pragma once

#include "app/ThumbnailService.h"
#include "cards/CardLoads.h"

#include <QObject>

namespace velmo {

class HistoryStore;
class VideoFrameReader;

// What the shelf's cards load late, answered from the history: thumbnails through the model's picture
// service, application icons from the installed desktop entries. Link pages have no fetcher in this build:
// links show their address. Owned by the shelf it serves (as its child), so it goes with it, before the
// history. GUI thread.
class ShellCardLoads final : public QObject, public CardLoads {
    Q_OBJECT
public:
    ShellCardLoads(HistoryStore& store, VideoFrameReader& videos, QObject* parent = nullptr);

    QFuture<QImage> thumbnail(const Clip& clip) override;
    QFuture<std::optional<LinkMeta>> linkMeta(const Clip& clip) override;
    QImage applicationIcon(const QString& applicationId) override;

    ThumbnailService& thumbnails() { return m_thumbnails; }

private:
    ThumbnailService m_thumbnails;
};

} // namespace velmo
