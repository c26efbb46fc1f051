#include "shell/ShellCardLoads.h"

#include "app/ApplicationIcon.h"

#include <QIcon>

namespace velmo {

ShellCardLoads::ShellCardLoads(HistoryStore& store, VideoFrameReader& videos, QObject* parent)
    : QObject(parent)
    , m_thumbnails(store, videos)
{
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
