// Merging a selection of 30 items (texts and pictures) into one clipboard write, and preparing a drag of 30
// items (loads from a warm cache, picture files written to a new private folder). Run a Release build.
#include "capture/DragPreparation.h"
#include "capture/PasteboardMerge.h"
#include "platform/PrivateTempDir.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace velmo;
using namespace std::chrono_literals;

QByteArray png(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + seed) & 255, (y * 3 + seed) & 255, (x ^ y) & 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// 30 items: every third a picture of 800 × 600, the others texts of a few lines.
QList<ClipboardPayload> selection()
{
    QList<ClipboardPayload> payloads;
    for (int i = 0; i < 30; ++i) {
        if (i % 3 == 0)
            payloads.append(
                ClipboardPayload({ { Representation { QStringLiteral("public.png"), png(800, 600, i) } } }));
        else
            payloads.append(ClipboardPayload({ { Representation { QStringLiteral("public.utf8-plain-text"),
                QStringLiteral("Line one of item %1 <with> & markup\nline two\nline three").arg(i).toUtf8() } } }));
    }
    return payloads;
}

void BM_MergeThirtyItems(benchmark::State& state)
{
    const QList<ClipboardPayload> payloads = selection();
    qint64 bytes = 0;
    for (auto _ : state) {
        const auto merged = PasteboardMerge::merge(payloads, false);
        bytes = merged->byteCount();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["written_bytes"] = double(bytes);
}
BENCHMARK(BM_MergeThirtyItems)->Unit(benchmark::kMillisecond);

void BM_PrepareDragOfThirtyItems(benchmark::State& state)
{
    const QList<ClipboardPayload> payloads = selection();
    QHash<QString, ClipboardPayload> history;
    QStringList ids;
    for (int i = 0; i < payloads.size(); ++i) {
        ids.append(QString::number(i));
        history.insert(ids.last(), payloads.at(i));
    }
    QTemporaryDir dir;
    QDateTime now = QDateTime::currentDateTimeUtc();
    DragPreparation preparation([&history](const QString& id) { return std::optional(history.value(id)); },
        [&dir] { return PrivateTempDir::subfolder(dir.path(), QStringLiteral("VelmoDrag")); }, [&now] { return now; });
    for (auto _ : state) {
        now = now.addSecs(DragPreparation::reuseSeconds + 1); // a new preparation every time
        const auto prepared = preparation.prepared(ids, 60s, false);
        if (!prepared || !prepared->files)
            state.SkipWithError("the preparation failed");
    }
}
BENCHMARK(BM_PrepareDragOfThirtyItems)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
