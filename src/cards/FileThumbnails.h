#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

namespace velmo {

class PdfPages;
class PdfRenderer;
class Scheduler;
class VideoFrameReader;

// Pictures of files: a thumbnail raced against a time-out, the themed type icon of a path, and a fanned
// stack of up to three pictures. thumbnail() and icon() are called on the GUI thread; the thumbnail itself
// is made on a worker thread.
class FileThumbnails {
public:
    // Makes a thumbnail of the file at `path` that fits `pixelSide` × `pixelSide`; none when it has none.
    using Generator = std::function<QFuture<std::optional<QImage>>(const QString& path, int pixelSide)>;

    static constexpr QSize stackCanvas { 720, 420 };

    // The file's thumbnail (never its icon) of side × scale pixels at most. The first of the generator's
    // answer and the time-out is delivered, exactly once; at the time-out unfinished work is cancelled.
    static QFuture<std::optional<QImage>> thumbnail(const QUrl& url, double side, double scale,
        std::chrono::milliseconds timeout, Scheduler& scheduler, const Generator& generator = systemGenerator());
    // Pictures through the image reader (caps first), PDF first pages through the PDF renderer, other files from
    // the freedesktop thumbnail cache when it holds an entry as new as the file. Runs on the thread pool, except
    // files named as PDFs while PDF pages are drawn away (setPdfPages) and files named as videos while video
    // frames are read away (setVideoFrames): those go there and take no pool thread.
    static Generator systemGenerator();
    // The generator's work, synchronously (for the benchmark and the thread-pool task).
    static std::optional<QImage> makeThumbnail(const QString& path, int pixelSide);

    // The themed icon of the URL's type, without reading the file: a folder for a path that ends with "/",
    // else the type of its extension, else plain data.
    static QImage icon(const QUrl& url, int pixelSide = 128);
    // The themed icon name icon() uses.
    static QString iconName(const QUrl& url);

    // PNG of the first three pictures drawn as fanned framed prints on a 720 × 420 canvas; none without pictures.
    static std::optional<QByteArray> stack(const QList<QImage>& images);

    // The freedesktop thumbnail cache's entry for the file when it is as new as the file; none otherwise.
    static std::optional<QImage> cachedThumbnail(const QString& path, int pixelSide);
    // The first page of a PDF, scaled to fit; none for a damaged, locked or empty document, or without a renderer.
    static std::optional<QImage> pdfFirstPage(const QString& path, int pixelSide);

    // What draws PDF first pages, for the whole process; set by the program before any thumbnail is asked for
    // and outliving every request. Without one a PDF has no thumbnail and its card shows the type icon.
    static void setPdfRenderer(PdfRenderer* renderer);
    static PdfRenderer* pdfRenderer();
    // What draws PDF first pages away from this process (the program's limited helper); set, it takes the
    // files named as PDFs before the renderer sees them. Set and cleared as the renderer is.
    static void setPdfPages(PdfPages* pages);
    // What reads first frames of video files (the same limited helper); set, files named as videos get their
    // first frame from it, and without it they have no thumbnail. Set and cleared as the PDF pages are.
    static void setVideoFrames(VideoFrameReader* frames);
};

} // namespace velmo
