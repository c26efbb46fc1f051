// The shelf following the application model on histories of 2,000 and 100,000 items: the reload after one
// copy (one new card at the front) and after 61 changes (a full reload of the strip), measured from the
// model's change to the end of the shelf's reload, and with the next frame of the window drawn. The goal is
// one display frame (16 ms at 60 Hz). Each benchmark reports p50 and p95 in milliseconds. Run a Release build;
// the window is drawn offscreen (QT_QPA_PLATFORM=offscreen is set when no platform is chosen).
#include "BenchServices.h"
#include "app/model/AppModel.h"
#include "app/prefs/Preferences.h"
#include "capture/ClipboardMonitor.h"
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
#include <QMutex>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <map>

namespace {

using namespace velmo;
using namespace velmo::bench;

ClipboardPayload note(qint64 n)
{
    return ClipboardPayload({ { Representation { QStringLiteral("public.utf8-plain-text"), noteText(n).toUtf8() } } });
}

// One model and one open shelf on one filled history per size. The filled items are saved, so that the
// model's own limit of 2,000 items leaves the large history as it is.
struct OpenShelf {
    explicit OpenShelf(int items)
    {
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        store = std::move(*HistoryStore::open(path, StorePolicy(1'000'000, qint64(1) << 40, 36'500)).takeResult());
        base = QDateTime::currentDateTimeUtc().addSecs(-items - 10);
        QStringList ids;
        for (int i = 0; i < items; ++i)
            ids.append(store->insert(note(i), QStringLiteral("App"), QStringLiteral("org.example.app"), base.addSecs(i))
                           .result()
                           .value_or(QString()));
        store->setSaved(ids, true).waitForFinished();
        settings.setValue(QStringLiteral("captureEnabled"), true);
        prefs = std::make_unique<Preferences>(settings, silent);
        direct = std::make_unique<DirectPaste>(scheduler, editor, silent, silent, silent);
        model = std::make_unique<AppModel>(AppModel::Services { store.get(), *prefs, settings, scheduler, board, editor,
                                               session, silent, keys, silent, *direct, silent },
            false);
        // Timing around the shelf's own handler of the model's change: one slot before it, one after.
        QObject::connect(model.get(), &AppModel::changed, [this] { begin = clock.nsecsElapsed(); });
        shelf = std::make_unique<ShelfController>(
            ShelfController::Services { *model, scheduler, editor, loads, windowManager });
        QObject::connect(model.get(), &AppModel::changed, [this] {
            if (begin >= 0)
                reloads.push_back(clock.nsecsElapsed() - begin);
            begin = -1;
        });
        clock.start();
        settle();
        shelf->show(false);
        settle();
        next = items;
    }

    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            store->stats().waitForFinished();
            QCoreApplication::processEvents();
        }
        while (model->history().isRefreshing()) {
            store->stats().waitForFinished();
            QCoreApplication::processEvents();
        }
    }

    // Adds `added` items and removes `removed` of the shown ones, then lets the model refresh. Returns the time
    // of the shelf's reload that followed, and that time plus drawing the window's next frame.
    std::pair<qint64, qint64> change(int added, int removed)
    {
        QStringList gone;
        for (int i = 0; i < removed && i < model->history().clips().size(); ++i)
            gone.append(model->history().clips().at(i).id);
        if (!gone.isEmpty())
            store->remove(gone).waitForFinished();
        for (int i = 0; i < added; ++i)
            store
                ->insert(note(next++), QStringLiteral("Editor"), QStringLiteral("org.example.Editor"),
                    QDateTime::currentDateTimeUtc())
                .waitForFinished();
        reloads.clear();
        model->history().refresh(false, true);
        settle();
        const qint64 reload = reloads.empty() ? 0 : *std::max_element(reloads.begin(), reloads.end());
        const qint64 drawBegin = clock.nsecsElapsed();
        shelf->window()->grab(); // the next frame, drawn as the window would show it
        return { reload, reload + clock.nsecsElapsed() - drawBegin };
    }

    QTemporaryDir dir;
    std::unique_ptr<HistoryStore> store;
    Settings settings;
    Silent silent;
    Editor editor;
    AlwaysAwake session;
    NoKeys keys;
    QtScheduler scheduler;
    MemoryPasteboard board;
    NoLoads loads;
    NoWindowManager windowManager;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<DirectPaste> direct;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ShelfController> shelf;
    QElapsedTimer clock;
    QDateTime base;
    qint64 begin = -1;
    std::vector<qint64> reloads;
    qint64 next = 0;
};

std::map<int, std::unique_ptr<OpenShelf>> shelves;

OpenShelf& shelfOf(int items)
{
    auto& slot = shelves[items];
    if (!slot)
        slot = std::make_unique<OpenShelf>(items);
    return *slot;
}

double percentile(std::vector<qint64> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const std::size_t index = std::min(samples.size() - 1, std::size_t(p * double(samples.size() - 1) + 0.5));
    return double(samples[index]) / 1e6;
}

void report(benchmark::State& state, const std::vector<qint64>& reload, const std::vector<qint64>& frame)
{
    state.counters["reload_p50_ms"] = percentile(reload, 0.50);
    state.counters["reload_p95_ms"] = percentile(reload, 0.95);
    state.counters["with_frame_p50_ms"] = percentile(frame, 0.50);
    state.counters["with_frame_p95_ms"] = percentile(frame, 0.95);
}

void run(benchmark::State& state, int added, int removed)
{
    OpenShelf& s = shelfOf(int(state.range(0)));
    std::vector<qint64> reload, frame;
    for (auto _ : state) {
        const auto [r, f] = s.change(added, removed);
        reload.push_back(r);
        frame.push_back(f);
        state.SetIterationTime(double(r) / 1e9);
    }
    report(state, reload, frame);
}

void reloadAfterOneCopy(benchmark::State& state) { run(state, 1, 0); }
void reloadOfSixtyOneChanges(benchmark::State& state) { run(state, 30, 31); }

BENCHMARK(reloadAfterOneCopy)->Arg(2000)->Arg(100'000)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(reloadOfSixtyOneChanges)
    ->Arg(2000)
    ->Arg(100'000)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shelves.clear();
    return 0;
}
