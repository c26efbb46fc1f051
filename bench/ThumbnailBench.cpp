// Thumbnails of 100 mixed items: 60 pictures, 20 PDFs and 20 videos. "Cold" starts each round with empty
// memory caches (video frames decoded again, stored thumbnails decoded again); "cached" asks a warm service.
// FileThumbnails measures the file road (picture files, PDF first pages, movie files without a cache entry).
// Run a Release build; the videos need gst-launch-1.0 (the tests' packages).
#include "app/services/ThumbnailService.h"
#include "cards/FileThumbnails.h"
#include "platform/media/QtVideoFrameReader.h"
#include "store/HistoryStore.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

namespace {

using namespace velmo;

// Keeps this thread's event loop turning while it waits, so a result that depends on events
// handled here can still arrive; a blocking wait would hold it up.
template <typename T> T await(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // A cancelled future can finish without a result, and asking it for one is not allowed. The
    // default value stands in: for an optional thumbnail that is an empty one, counted as not
    // made.
    return future.resultCount() ? future.result() : T {};
}

QByteArray png(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // 37 and 360 share no factor, so seeds 0 to 99 all give different hues; seed 10 gives 370 %
    // 360 = 10.
    painter.fillRect(image.rect(), QColor::fromHsv(seed * 37 % 360, 160, 200));
    painter.drawEllipse(image.rect().adjusted(20, 20, -20, -20));
    painter.end();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// The items and files all benchmarks share. The folder is declared before the store, so it is
// removed only after the store inside it is gone.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<HistoryStore> store;
    QtVideoFrameReader videos;
    QList<Clip> clips;
    QStringList files;

    Fixture()
    {
        store = std::move(
            *HistoryStore::open(dir.filePath("history.sqlite"), StorePolicy(100'000, qint64(1) << 40, 36'500))
                 .takeResult());
        const QString movie = dir.filePath("movie.webm");
        // Blocks until the tool exits, so the movie is read only after writing has ended: 10
        // frames at 10 per second, one second of video.
        QProcess::execute("gst-launch-1.0",
            { "-q", "videotestsrc", "num-buffers=10", "!", "video/x-raw,width=1280,height=720,framerate=10/1", "!",
                "vp8enc", "!", "webmmux", "!", "filesink", "location=" + movie });
        QFile movieFile(movie);
        movieFile.open(QIODevice::ReadOnly);
        const QByteArray movieBytes = movieFile.readAll();
        for (int i = 0; i < 100; ++i) {
            ClipboardPayload payload;
            QString file;
            // Each run of five gives three pictures, one PDF and one video, so the kinds are
            // interleaved: 7 % 5 = 2 is a picture, 8 a PDF, 9 a video.
            if (i % 5 < 3) {
                const QByteArray bytes = png(1600 + i, 1200, i);
                payload = ClipboardPayload({ { Representation { "public.png", bytes } } });
                file = dir.filePath(QStringLiteral("picture%1.png").arg(i));
                QFile out(file);
                out.open(QIODevice::WriteOnly);
                out.write(bytes);
            } else if (i % 5 == 3) {
                file = dir.filePath(QStringLiteral("brief%1.pdf").arg(i));
                QPdfWriter writer(file);
                QPainter painter(&writer);
                painter.drawText(QPointF(200, 200), QStringLiteral("Brief %1").arg(i));
                // Ending the painter completes the PDF on disk; read any earlier, the payload
                // would be cut short.
                painter.end();
                QFile in(file);
                in.open(QIODevice::ReadOnly);
                payload = ClipboardPayload({ { Representation { "com.adobe.pdf", in.readAll() } } });
            } else {
                // The i zero bytes at the end make each video payload different, 4 for the first
                // and 99 for the last, while the file list repeats the one movie path.
                payload = ClipboardPayload(
                    { { Representation { "org.webmproject.webm", movieBytes + QByteArray(i, '\0') } } });
                file = movie;
            }
            files.append(file);
            await(store->insert(payload, "Bench", "bench", QDateTime::currentDateTime().addSecs(-i)));
        }
        ClipQuery all;
        // Well above the 100 inserted items, so the limit cuts none off. A failed query leaves the
        // list empty, which shows as 0 in the "items" counter.
        all.limit = 1000;
        clips = await(store->query(all)).value_or(QList<Clip> {});
    }
};

Fixture& fixture()
{
    // Built on the first call, which each benchmark makes before its loop, so the filling is never
    // timed.
    static Fixture f;
    return f;
}

void BM_Thumbnails100Cold(benchmark::State& state)
{
    Fixture& f = fixture();
    int pictures = 0;
    int videos = 0;
    for (auto _ : state) {
        // Only the service is new each round; the store and the video reader carry over with
        // whatever they hold.
        ThumbnailService service(*f.store, f.videos);
        pictures = 0;
        videos = 0;
        for (const Clip& clip : f.clips) {
            const bool made = await(service.thumbnail(clip)).has_value();
            // Counts every thumbnail made, PDFs and videos included, so "video frames" is a part
            // of "pictures". Both restart each round and report the last one.
            pictures += made;
            videos += made && clip.kind == ClipKind::video;
        }
    }
    state.counters["pictures"] = pictures;
    state.counters["video frames"] = videos;
    state.counters["items"] = double(f.clips.size());
}
BENCHMARK(BM_Thumbnails100Cold)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Thumbnails100Cached(benchmark::State& state)
{
    Fixture& f = fixture();
    ThumbnailService service(*f.store, f.videos);
    // Fills the service before timing starts. One iteration then asks for the whole list, so the
    // reported time is for all items, not for one.
    for (const Clip& clip : f.clips)
        await(service.thumbnail(clip));
    for (auto _ : state)
        for (const Clip& clip : f.clips)
            benchmark::DoNotOptimize(await(service.thumbnail(clip)));
}
BENCHMARK(BM_Thumbnails100Cached)->Unit(benchmark::kMicrosecond);

void BM_FileThumbnails100(benchmark::State& state)
{
    Fixture& f = fixture();
    int pictures = 0;
    for (auto _ : state) {
        pictures = 0;
        for (const QString& file : f.files)
            pictures += FileThumbnails::makeThumbnail(file, 720).has_value();
    }
    state.counters["pictures"] = pictures;
}
BENCHMARK(BM_FileThumbnails100)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform when constructed. It
    // replaces any value already set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
