// The hot key to the shelf's first painted frame on a history of 2,000 items: the time from toggle() until the
// window has drawn its first picture, cold (the first show of a new shelf: window, cards and caches made on
// the way) and warm (shown again after a hide). The goal for a warm show is under 100 ms. Each benchmark
// reports p50 and p95 in milliseconds. Run a Release build; the window is drawn offscreen
// (QT_QPA_PLATFORM=offscreen is set when no platform is chosen), with a compositor assumed, so the shelf
// slides in and its cards enter one after another as on a desktop.
#include "BenchServices.h"
#include "app/model/AppModel.h"
#include "app/prefs/Preferences.h"
#include "capture/DirectPaste.h"
#include "cards/CardLoads.h"
#include "platform/AccessibilityTrust.h"
#include "platform/ApplicationInfo.h"
#include "platform/KeyPoster.h"
#include "platform/KeyStream.h"
#include "platform/NoticeSink.h"
#include "platform/Pasteboard.h"
#include "platform/QtScheduler.h"
#include "platform/SessionMonitor.h"
#include "platform/SettingsStore.h"
#include "platform/SoundPlayer.h"
#include "platform/WindowStates.h"
#include "shelf/ShelfController.h"
#include "shelf/window/ShelfWindow.h"
#include "store/HistoryStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

using namespace velmo;
using namespace velmo::bench;

// --- Quiet stand-ins for the services a show does not use -------------------------------------------------

class StillPasteboard final : public Pasteboard {
public:
    qint64 changeCount() const override { return 1; }
    std::unique_ptr<PasteboardContents> open(std::stop_token) override { return std::make_unique<Contents>(); }
    using Pasteboard::open;
    bool write(const QList<PasteboardItem>&, QObject*, ReadHandler) override { return true; }

private:
    struct Contents final : PasteboardContents {
        qint64 changeCount() override { return 1; }
        std::optional<QList<QStringList>> items() override { return QList<QStringList> {}; }
        std::optional<QByteArray> data(int, const QString&) override { return std::nullopt; }
        bool failed() const override { return false; }
    };
};

// The last child the window draws: its picture ends the window's frame.
class FrameProbe final : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onPaint;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (onPaint)
            onPaint();
    }
};

// The filled history, made once.
struct History {
    explicit History(int items)
    {
        store = std::move(*HistoryStore::open(
            dir.filePath(QStringLiteral("history.sqlite")), StorePolicy(1'000'000, qint64(1) << 40, 36'500))
                               .takeResult());
        const QDateTime base = QDateTime::currentDateTimeUtc().addSecs(-items - 10);
        for (int i = 0; i < items; ++i)
            store
                ->insert(ClipboardPayload(
                             { { Representation { QStringLiteral("public.utf8-plain-text"), noteText(i).toUtf8() } } }),
                    QStringLiteral("App"), QStringLiteral("org.example.app"), base.addSecs(i))
                .waitForFinished();
    }
    QTemporaryDir dir;
    std::unique_ptr<HistoryStore> store;
};

History& history()
{
    static History h(2000);
    return h;
}

// One model and one hidden shelf on the history.
struct HiddenShelf {
    HiddenShelf()
    {
        settings.setValue(QStringLiteral("captureEnabled"), true);
        prefs = std::make_unique<Preferences>(settings, silent);
        direct = std::make_unique<DirectPaste>(scheduler, editor, silent, silent, silent);
        model = std::make_unique<AppModel>(AppModel::Services { history().store.get(), *prefs, settings, scheduler,
                                               board, editor, session, silent, keys, silent, *direct, silent },
            false);
        shelf = std::make_unique<ShelfController>(
            ShelfController::Services { *model, scheduler, editor, loads, windowManager });
        probe = new FrameProbe(shelf->window());
        probe->setGeometry(0, 0, 1, 1);
        probe->setAttribute(Qt::WA_TransparentForMouseEvents);
        probe->onPaint = [this] { painted = true; };
        settle();
    }

    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            history().store->stats().waitForFinished();
            QCoreApplication::processEvents();
        }
    }

    // The hot key, then the event loop until the window's first frame is drawn; nanoseconds.
    qint64 showOnce()
    {
        painted = false;
        probe->raise();
        QElapsedTimer clock;
        clock.start();
        shelf->toggle(true);
        while (!painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 elapsed = clock.nsecsElapsed();
        // Let the slide and the cards' entry run out, then hide for the next round.
        QElapsedTimer rest;
        rest.start();
        while (rest.elapsed() < 900)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        shelf->hide(false);
        rest.restart();
        while (rest.elapsed() < 250 || shelf->window()->isVisible())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return elapsed;
    }

    Settings settings;
    Silent silent;
    Editor editor;
    AlwaysAwake session;
    NoKeys keys;
    QtScheduler scheduler;
    StillPasteboard board;
    NoLoads loads;
    NoWindowManager windowManager;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<DirectPaste> direct;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ShelfController> shelf;
    FrameProbe* probe = nullptr;
    bool painted = false;
};

double percentile(std::vector<qint64> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const std::size_t index = std::min(samples.size() - 1, std::size_t(p * double(samples.size() - 1) + 0.5));
    return double(samples[index]) / 1e6;
}

void report(benchmark::State& state, const std::vector<qint64>& samples)
{
    state.counters["first_ms"] = samples.empty() ? 0.0 : double(samples.front()) / 1e6;
    state.counters["p50_ms"] = percentile(samples, 0.50);
    state.counters["p95_ms"] = percentile(samples, 0.95);
}

// A new shelf each round: its first show.
void hotKeyToFirstFrameCold(benchmark::State& state)
{
    std::vector<qint64> samples;
    for (auto _ : state) {
        state.PauseTiming();
        auto shelf = std::make_unique<HiddenShelf>();
        state.ResumeTiming();
        const qint64 ns = shelf->showOnce();
        samples.push_back(ns);
        state.SetIterationTime(double(ns) / 1e9);
        state.PauseTiming();
        shelf.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    report(state, samples);
}

// One shelf shown again and again.
void hotKeyToFirstFrameWarm(benchmark::State& state)
{
    HiddenShelf shelf;
    shelf.showOnce();
    std::vector<qint64> samples;
    for (auto _ : state) {
        const qint64 ns = shelf.showOnce();
        samples.push_back(ns);
        state.SetIterationTime(double(ns) / 1e9);
    }
    report(state, samples);
}

BENCHMARK(hotKeyToFirstFrameCold)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(hotKeyToFirstFrameWarm)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
