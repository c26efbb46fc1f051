// Page snapshots through the web helper (its test build, against a loopback server; run under an X server):
// from the request with no helper running to the picture (helper start, engine start, load, the 2.0 s settle
// and 0.4 s paint delays, encoding), and the same with the helper already running.
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackTestPolicy.h"
#include "web/PageSnapshot.h"
#include "web/WebHelperClient.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <benchmark/benchmark.h>

using namespace velmo;

namespace {

const QString webHelperBenchHelper = QStringLiteral(VELMO_BINARY_DIR "/tests/web/velmo_web_seamed");

velmo::test::LoopbackHttpServer& webHelperBenchServer()
{
    // Both statics are built on the first call, so the benchmarks share one server, and the route
    // is in place before a caller can ask for the page's address.
    static velmo::test::LoopbackHttpServer server;
    static const bool routed = [] {
        velmo::test::LoopbackHttpServer::Reply reply;
        reply.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "text/html"));
        reply.body = "<!doctype html><body style=\"background:#357\"><h1 style=\"color:#fff\">Bench</h1>"
                     "<p style=\"position:fixed;bottom:0\">bar</p></body>";
        server.route("/page", reply);
        return true;
    }();
    Q_UNUSED(routed);
    return server;
}

// Queues one snapshot of the bench page and waits for it with the event loop still turning, so
// that work delivered as events on this thread can go on. Gives false when 30 seconds pass first
// or when the result carries no picture.
bool webHelperBenchSnapshot(PageSnapshot& queue)
{
    auto future = queue.enqueue(QUrl(webHelperBenchServer().url(QStringLiteral("/page"))), false);
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 30'000))
        return false;
    return future.result().picture.has_value();
}

void BM_SnapshotFromHelperStart(benchmark::State& state)
{
    auto policy = std::make_shared<velmo::test::LoopbackTestPolicy>(std::nullopt);
    for (auto _ : state) {
        // A new client and queue in each pass make the helper start again. They are built before
        // the clock starts and destroyed after the time is recorded, so neither step is counted.
        WebHelperClient helper({ webHelperBenchHelper }, policy);
        PageSnapshot queue(*policy, helper);
        QElapsedTimer clock;
        clock.start();
        if (!webHelperBenchSnapshot(queue))
            state.SkipWithError("no picture");
        // Manual time is given in seconds: 2,500,000,000 ns becomes 2.5, reported as 2500 ms.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_SnapshotFromHelperStart)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SnapshotWithHelperRunning(benchmark::State& state)
{
    auto policy = std::make_shared<velmo::test::LoopbackTestPolicy>(std::nullopt);
    WebHelperClient helper({ webHelperBenchHelper }, policy);
    PageSnapshot queue(*policy, helper);
    // This untimed first snapshot gets the helper started, so that the passes below measure
    // requests to one already running.
    webHelperBenchSnapshot(queue);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!webHelperBenchSnapshot(queue))
            state.SkipWithError("no picture");
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_SnapshotWithHelperRunning)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Checked before any benchmark runs; without an executable helper the program prints how to
    // get one and still ends with 0.
    if (!QFileInfo(webHelperBenchHelper).isExecutable()) {
        std::fprintf(stderr, "WebHelperBench: build velmo_web_seamed first (tests on, no sanitizer)\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
