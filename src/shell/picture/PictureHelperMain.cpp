// The picture helper: draws the first page of a PDF file or the first frame of a video as a PNG on its
// output, or a copied picture's thumbnail as the history keeps it, in a process of its own that the program
// limits in memory and CPU time and kills when it overruns. A hostile file costs this process, never the program.
//   velmo-picture-helper pdf <pixel side> <path>     (documents over 32 MB are refused)
//   velmo-picture-helper video <pixel side> <path>
//   velmo-picture-helper thumbnail <short side> <path>   (the history's thumbnail side only)
// Exit status 0 with the picture on standard output; anything else means no picture.
#include "platform/FutureReply.h"
#include "platform/RegularFile.h"
#include "shell/LazyPdfRenderer.h"
#include "shell/LazyVideoFrameReader.h"
#include "shell/MediaModule.h"
#include "store/HistoryStore.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

namespace {

constexpr qint64 kPictureHelperInputCap = qint64(32) << 20;

bool writePictureOut(const QByteArray& png)
{
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return false;
    return out.write(png) == png.size() && out.flush();
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4)
        return 64;
    const QString mode = arguments.at(1);
    bool sideOk = false;
    const int side = arguments.at(2).toInt(&sideOk);
    const QString path = arguments.at(3);
    if (!sideOk || side < 1 || side > 4096)
        return 64;
    const QString folder = QCoreApplication::applicationDirPath();

    if (mode == QLatin1String("pdf")) {
        const auto document = velmo::RegularFile::readAll(path, kPictureHelperInputCap);
        if (!document)
            return 2;
        velmo::LazyPdfRenderer pages(velmo::MediaModule::defaultPaths(folder, velmo::MediaModule::pdfFileName));
        const auto page = pages.firstPage(*document, side);
        if (!page)
            return 3;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!page->save(&buffer, "PNG"))
            return 3;
        return writePictureOut(png) ? 0 : 4;
    }
    if (mode == QLatin1String("thumbnail")) {
        if (side != velmo::HistoryStore::thumbnailShortSide)
            return 64;
        const QByteArray thumbnail = velmo::HistoryStore::pictureThumbnail(path);
        if (thumbnail.isEmpty())
            return 3;
        return writePictureOut(thumbnail) ? 0 : 4;
    }
    if (mode == QLatin1String("video")) {
        velmo::LazyVideoFrameReader frames(velmo::MediaModule::defaultPaths(folder));
        int status = 3;
        // The application outlives the event loop, and `status` with it.
        velmo::whenReady(frames.firstFrame(path, side), &app, [&status](const std::optional<QByteArray>& png) {
            status = png ? (writePictureOut(*png) ? 0 : 4) : 3;
            QCoreApplication::quit();
        });
        QGuiApplication::exec();
        return status;
    }
    return 64;
}
