// End-to-end figures of the clipboard monitor on a real X server: latency from a foreign client's copy
// (xclip) to the payload delivered, and the monitor's CPU use and timer wake-ups while nothing is copied. Starts its
// own Xvfb when DISPLAY is not set. VELMO_BENCH_IDLE_SECONDS shortens the idle run (default 60).
#include "BenchServices.h"
#include "capture/ClipboardMonitor.h"
#include "platform/FrontApplication.h"
#include "platform/QtScheduler.h"
#include "platform/SessionMonitor.h"
#include "platform/x11/X11Pasteboard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace velmo;

namespace {

std::unique_ptr<X11Pasteboard> connectedPasteboard()
{
    auto board = X11Pasteboard::create();
    if (!board)
        qFatal("%s", qPrintable(board.error()));
    return std::move(*board);
}

struct Rig {
    QtScheduler scheduler;
    bench::NoFrontApplication front;
    bench::QuietSession session;
    bench::OpenCaptureGate gate;
    std::unique_ptr<X11Pasteboard> board = connectedPasteboard();
    ClipboardMonitor monitor { *board, scheduler, front, session, gate };
};

void CopyToPayload(benchmark::State& state)
{
    Rig rig;
    int delivered = 0;
    QObject::connect(&rig.monitor, &ClipboardMonitor::captured, &rig.monitor, [&] { ++delivered; });
    rig.monitor.setEnabled(true);
    std::vector<double> latencies;
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            // Copies land at random moments, as a user's do.
            QEventLoop pause;
            QTimer::singleShot(int(QRandomGenerator::global()->bounded(250)), &pause, &QEventLoop::quit);
            pause.exec();
            QTemporaryFile file;
            file.open();
            file.write(QByteArray("copy number ") + QByteArray::number(i));
            file.flush();
            QProcess xclip;
            const int before = delivered;
            QElapsedTimer clock;
            clock.start();
            xclip.start(QStringLiteral("xclip"),
                { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet"),
                    QStringLiteral("-i"), file.fileName() });
            if (!bench::waitUntil([&] { return delivered > before; }, 10000)) {
                state.SkipWithError("a copy was not delivered");
                return;
            }
            latencies.push_back(double(clock.nsecsElapsed()) / 1e6);
            xclip.kill();
            xclip.waitForFinished();
        }
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["p95_ms"] = latencies[size_t(double(latencies.size()) * 0.95)];
    state.counters["max_ms"] = latencies.back();
    state.counters["copies"] = double(latencies.size());
}
BENCHMARK(CopyToPayload)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void IdleCpu(benchmark::State& state)
{
    Rig rig;
    rig.monitor.setEnabled(true);
    // The one look after capture starts is over before the idle time is measured.
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
    const int seconds = qEnvironmentVariableIntValue("VELMO_BENCH_IDLE_SECONDS") > 0
        ? qEnvironmentVariableIntValue("VELMO_BENCH_IDLE_SECONDS")
        : 60;
    for (auto _ : state) {
        const quint64 wakeupsBefore = rig.monitor.timerWakeups();
        const double cpuBefore = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop; // sleeps in the event loop, as the program does between polls
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = cpuSeconds() - cpuBefore;
        state.counters["cpu_percent_of_core"] = 100.0 * cpu / (double(wall.elapsed()) / 1000.0);
        state.counters["idle_seconds"] = double(wall.elapsed()) / 1000.0;
        state.counters["monitor_wakeups"] = double(rig.monitor.timerWakeups() - wakeupsBefore);
    }
}
BENCHMARK(IdleCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QProcess xvfb;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // The server picks a free display and names it once it accepts clients (a fixed number may belong to
        // another server); -noreset keeps it from resetting when the first benchmark's last client goes.
        xvfb.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                QStringLiteral("-noreset") });
        if (!xvfb.waitForReadyRead(10000))
            qFatal("Xvfb did not start");
        qputenv("DISPLAY", ":" + xvfb.readLine().trimmed());
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xvfb.terminate();
    xvfb.waitForFinished();
    return 0;
}
