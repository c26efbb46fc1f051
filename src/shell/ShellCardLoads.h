#pragma once

#include "app/services/FilePictures.h"
#include "app/services/ItemPictures.h"
#include "app/services/LinkMetaService.h"
#include "app/services/ThumbnailService.h"
#include "cards/CardLoads.h"

#include <QObject>

namespace velmo {

class AppModel;
class LinkPreviews;
class PictureThumbnails;
class Scheduler;
class VideoFrameReader;

// What the shelf's cards load late, answered from the history: thumbnails through the model's picture
// service, application icons from the installed desktop entries, the page metadata of links (fetched through
// `previews` while link previews are on); and the pictures of copied pictures and files, made after the item
// is stored (a copied picture's thumbnail by `pictures`, away from the program). Owned by the shelf it serves (as its
// child), so it goes with it, before the history. GUI thread.
class ShellCardLoads final : public QObject, public CardLoads {
    Q_OBJECT
public:
    ShellCardLoads(AppModel& model, VideoFrameReader& videos, PictureThumbnails& pictures, Scheduler& scheduler,
        LinkPreviews& previews, QObject* parent = nullptr);

    QFuture<QImage> thumbnail(const Clip& clip) override;
    QFuture<std::optional<LinkMeta>> linkMeta(const Clip& clip) override;
    QImage applicationIcon(const QString& applicationId) override;

    ThumbnailService& thumbnails() { return m_thumbnails; }
    FilePictures& filePictures() { return m_filePictures; }
    ItemPictures& itemPictures() { return m_itemPictures; }
    LinkMetaService& linkMetaService() { return m_linkMeta; }

private:
    ItemPictures m_itemPictures;
    ThumbnailService m_thumbnails;
    FilePictures m_filePictures;
    LinkMetaService m_linkMeta;
};

} // namespace velmo
