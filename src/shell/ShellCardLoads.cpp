/*
 * Gives the shelf's cards what they load late by wiring four services to one history store.
 * Requests come in through the CardLoads methods, where a missing thumbnail or icon becomes a null
 * image. One signal runs back between the services: once a copied item's picture is stored, the
 * thumbnail service is told to forget that item's thumbnail.
 */
#include "shell/ShellCardLoads.h"

#include "app/model/AppModel.h"
#include "app/model/CopyPaste.h"
#include "app/prefs/Preferences.h"
#include "app/services/ApplicationIcon.h"
#include "cards/FileThumbnails.h"

#include <QIcon>
#include <QLoggingCategory>

namespace velmo {

namespace {

    Q_LOGGING_CATEGORY(lcShellCardLoads, "app.velmo.shell.cards")

    FilePictures::Tools shellFilePictureTools(Scheduler& scheduler)
    {
        FilePictures::Tools tools;
        // The scheduler is captured by reference, so it has to outlive whatever holds these tools.
        tools.thumbnail = [&scheduler](const QUrl& url, double side, double scale, std::chrono::milliseconds timeout) {
            return FileThumbnails::thumbnail(url, side, scale, timeout, scheduler);
        };
        tools.icon = [](const QUrl& url) { return FileThumbnails::icon(url); };
        tools.stack = &FileThumbnails::stack;
        return tools;
    }

} // namespace

// m_filePictures is built from m_thumbnails, so m_thumbnails must stay declared before it in the
// class. The link preview setting is read through the lambda at each call, not copied here, so a
// later change of the preference is seen.
ShellCardLoads::ShellCardLoads(AppModel& model, VideoFrameReader& videos, PictureThumbnails& pictures,
    Scheduler& scheduler, LinkPreviews& previews, QObject* parent)
    : QObject(parent)
    , m_itemPictures(*model.historyStore(), pictures)
    , m_thumbnails(*model.historyStore(), videos)
    , m_filePictures(*model.historyStore(), m_thumbnails, shellFilePictureTools(scheduler))
    , m_linkMeta(*model.historyStore(), previews, model.paste().linkMetaCache(), model.demo(),
          [&prefs = model.prefs()] { return prefs.shelf().linkPreviews(); })
{
    m_thumbnails.setItemPictures(&m_itemPictures);
    m_filePictures.setItemPictures(&m_itemPictures);
    connect(&m_itemPictures, &ItemPictures::pictureStored, this, [this](const QString& id) {
        qCDebug(lcShellCardLoads) << "item picture stored";
        m_thumbnails.forgetThumbnail(id);
    });
    connect(&m_filePictures, &FilePictures::workEnded, this,
        [] { qCDebug(lcShellCardLoads) << "file picture work ended"; });
}

QFuture<QImage> ShellCardLoads::thumbnail(const Clip& clip)
{
    return m_thumbnails.thumbnail(clip).then([](std::optional<QImage> image) { return image.value_or(QImage()); });
}

QFuture<std::optional<LinkMeta>> ShellCardLoads::linkMeta(const Clip& clip) { return m_linkMeta.linkMeta(clip); }

QImage ShellCardLoads::applicationIcon(const QString& applicationId)
{
    const auto icon = ApplicationIcon().image(applicationId);
    return icon ? icon->pixmap(64).toImage() : QImage();
}

} // namespace velmo
