// Work done on the GUI thread when a card drag starts, once the payloads are prepared: drawing the pile
// picture for several cards (snapshot, two back cards with soft shadows, the badge) and building the one
// drag offer from the items. The drag start should stay well under one 60 Hz frame (16 ms).
#include "capture/DragPreparation.h"
#include "cards/CardDragPicture.h"
#include "shelf/drag/DragContent.h"
#include "theme/VelmoTheme.h"

#include <QApplication>
#include <QBuffer>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmo;

namespace {

QImage cardPicture(qreal dpr)
{
    QImage img(QSize(272, 292) * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0, 0, 272, 292), 14, 14);
    return img;
}

void PilePicture(benchmark::State& state)
{
    const QImage card = cardPicture(qreal(state.range(1)));
    const int count = int(state.range(0));
    for (auto _ : state) {
        auto result = CardDragPicture::compose(card, count, Qt::white, QColor(0, 0, 0, 20));
        benchmark::DoNotOptimize(result.image.constBits());
    }
}
BENCHMARK(PilePicture)->ArgsProduct({ { 1, 2, 5 }, { 1, 2 } })->Unit(benchmark::kMillisecond);

void DragOffer(benchmark::State& state)
{
    // Thirty cards: texts and pictures written as files beforehand, as a prepared drag holds them.
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QList<ClipboardPayload> payloads;
    for (int i = 0; i < 30; ++i) {
        if (i % 3 == 0)
            payloads.append(ClipboardPayload({ { { QStringLiteral("public.png"), png } } }));
        else
            payloads.append(ClipboardPayload(
                { { { QStringLiteral("public.utf8-plain-text"), QByteArray("line of text ").repeated(40) } } }));
    }
    QTemporaryDir dir;
    const auto items = DragPreparation::dragItems(payloads, dir.path());
    QStringList ids;
    for (int i = 0; i < 30; ++i)
        ids.append(QStringLiteral("0B7C1D52-3D49-4F1E-9A57-0C4E1B2F6A%1").arg(i, 2, 10, QLatin1Char('0')));
    for (auto _ : state) {
        auto data = DragContent::mimeData(items, ids);
        benchmark::DoNotOptimize(data.get());
    }
}
BENCHMARK(DragOffer)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
