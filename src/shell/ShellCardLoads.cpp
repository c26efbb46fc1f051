#include "shell/ShellCardLoads.h"

#include "app/ApplicationIcon.h"
#include "cards/FileThumbnails.h"

#include <QIcon>
#include <QLoggingCategory>

namespace velmo {

namespace {

    Q_LOGGING_CATEGORY(lcShellCardLoads, "app.velmo.shell.cards")

    FilePictures::Tools shellFilePictureTools(Scheduler& scheduler)
    {
        FilePictures::Tools tools;
        tools.thumbnail = [&scheduler](const QUrl& url, double side, double scale, std::chrono::milliseconds timeout) {
            return FileThumbnails::thumbnail(url, side, scale, timeout, scheduler);
        };
        tools.icon = [](const QUrl& url) { return FileThumbnails::icon(url); };
        tools.stack = &FileThumbnails::stack;
        return tools;
    }

} // namespace

ShellCardLoads::ShellCardLoads(HistoryStore& store, VideoFrameReader& videos, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_thumbnails(store, videos)
    , m_filePictures(store, m_thumbnails, shellFilePictureTools(scheduler))
{
    connect(&m_filePictures, &FilePictures::workEnded, this,
        [] { qCDebug(lcShellCardLoads) << "file picture work ended"; });
}

QFuture<QImage> ShellCardLoads::thumbnail(const Clip& clip)
{
    return m_thumbnails.thumbnail(clip).then([](std::optional<QImage> image) { return image.value_or(QImage()); });
}

QFuture<std::optional<LinkMeta>> ShellCardLoads::linkMeta(const Clip&)
{
    return QtFuture::makeReadyFuture(std::optional<LinkMeta>());
}

QImage ShellCardLoads::applicationIcon(const QString& applicationId)
{
    const auto icon = ApplicationIcon().image(applicationId);
    return icon ? icon->pixmap(64).toImage() : QImage();
}

} // namespace velmo
