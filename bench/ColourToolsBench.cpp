// Cost of the colour tools: the dominant colours of pictures from a thumbnail to 48 megapixels (the work
// should not grow with the picture beyond drawing it into 64 x 64 samples), one pixel's colour, and one
// frame of the loupe at its widest and narrowest zoom. Run under an X server (or QT_QPA_PLATFORM=offscreen).
#include "preview/ImagePalette.h"
#include "preview/PixelPicker.h"

#include <QApplication>
#include <QPainter>
#include <QWheelEvent>
#include <benchmark/benchmark.h>

using namespace velmo;

namespace {

QImage benchPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(0x2E, 0x6F, 0xD8));
    g.setColorAt(1, QColor(0xF6, 0xC1, 0x77));
    p.fillRect(image.rect(), g);
    p.fillRect(w / 4, h / 4, w / 3, h / 3, QColor(0xC0, 0x39, 0x2B));
    return image;
}

void BM_DominantColours(benchmark::State& state)
{
    const int side = int(state.range(0));
    const QImage picture = benchPicture(side * 4 / 3, side);
    for (auto _ : state)
        benchmark::DoNotOptimize(ImagePalette::colors(picture, 8));
    state.counters["megapixels"] = picture.width() * double(picture.height()) / 1e6;
}
BENCHMARK(BM_DominantColours)->Arg(100)->Arg(1000)->Arg(3000)->Arg(6000)->Unit(benchmark::kMillisecond);

void BM_OnePixel(benchmark::State& state)
{
    const QImage picture = benchPicture(4000, 3000);
    int x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ImagePalette::color(picture, x, 1500));
        x = (x + 37) % 4000;
    }
}
BENCHMARK(BM_OnePixel)->Unit(benchmark::kMicrosecond);

void BM_LoupeFrame(benchmark::State& state)
{
    PixelPicker picker;
    picker.resize(1200, 800);
    picker.setImage(benchPicture(4000, 3000));
    // Zoom to the span asked: index 0 (7 pixels across) or 5 (31).
    for (int i = 0; i < 5; ++i) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), {}, { 0, state.range(0) == 0 ? 120 : -120 }, Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&picker, &event);
    }
    picker.pointAt({ 600, 300 });
    QImage frame(picker.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::transparent);
        picker.render(&frame, {}, {}, QWidget::DrawChildren);
    }
}
BENCHMARK(BM_LoupeFrame)->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
