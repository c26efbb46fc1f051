// Cost of the theme's animated decorations: one frame of the metallic ring and of the mascot, and the CPU
// an animated ring takes on a visible window over 10 s (and the frames it asks for while hidden, which
// must be none). Run under an X server (or QT_QPA_PLATFORM=offscreen).
#include "theme/MascotView.h"
#include "theme/MetalRing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>

using namespace velmo;

namespace {

double processCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// A window that paints one ring over a card, as a focused history card does.
class RingWindow final : public QWidget {
public:
    RingWindow()
        : m_ring(MetalRing::Finish::Silver, Qt::white)
    {
        resize(272, 160);
        m_ring.setHost(this);
    }
    MetalRing& ring() { return m_ring; }
    int paints = 0;

protected:
    void resizeEvent(QResizeEvent*) override { m_ring.fit(QSizeF(size()), width() * 14.0 / 272, width() / 272.0); }
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter p(this);
        p.fillRect(rect(), QColor(35, 38, 45));
        m_ring.paint(p);
    }

private:
    MetalRing m_ring;
};

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_RingFrame(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    MetalRing ring(MetalRing::Finish::Silver, Qt::white);
    ring.fit(QSizeF(size), size.height() / 2.0, 0.75);
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.scale(2, 2);
        ring.paint(p);
    }
}
BENCHMARK(BM_RingFrame)->Args({ 90, 32 })->Args({ 272, 160 });

void BM_MascotFrame(benchmark::State& state)
{
    MascotView mascot;
    mascot.resize(int(state.range(0)), int(state.range(0)));
    QImage image(mascot.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        mascot.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    }
}
BENCHMARK(BM_MascotFrame)->Arg(20)->Arg(180);

// One animated ring on a shown, active window for 10 s, then the same window hidden for 10 s.
void BM_RingAnimatedTenSeconds(benchmark::State& state)
{
    for (auto _ : state) {
        RingWindow window;
        window.show();
        window.activateWindow();
        QElapsedTimer waited;
        waited.start();
        while (!window.isActiveWindow() && waited.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const quint64 frames0 = window.ring().frames();
        const double cpu0 = processCpuSeconds();
        runEventsFor(10000);
        const double cpuVisible = processCpuSeconds() - cpu0;
        const quint64 visibleFrames = window.ring().frames() - frames0;

        window.hide();
        QCoreApplication::processEvents();
        const int paintsHidden0 = window.paints;
        const quint64 frames1 = window.ring().frames();
        const double cpu1 = processCpuSeconds();
        runEventsFor(10000);
        state.counters["visible_cpu_percent"] = 100.0 * cpuVisible / 10.0;
        state.counters["visible_frames"] = double(visibleFrames);
        state.counters["hidden_cpu_percent"] = 100.0 * (processCpuSeconds() - cpu1) / 10.0;
        state.counters["hidden_frames"] = double(window.ring().frames() - frames1);
        state.counters["hidden_paints"] = double(window.paints - paintsHidden0);
        state.counters["paused_when_hidden"] = window.ring().paused() ? 1 : 0;
    }
}
BENCHMARK(BM_RingAnimatedTenSeconds)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
