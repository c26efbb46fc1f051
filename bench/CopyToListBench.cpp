// The road of one copy through the application model, on histories of 2,000 and 100,000 items: from the
// clipboard's change to the refreshed list, and the part after the read (rules, detectors, insert, list
// reload) beside the store's insert alone. Each benchmark reports p50 and p95 in milliseconds. Run a Release
// build.
#include "BenchServices.h"
#include "app/model/AppModel.h"
#include "app/prefs/Preferences.h"
#include "capture/ClipboardMonitor.h"
#include "capture/DirectPaste.h"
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
#include "store/HistoryStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <map>

namespace {

using namespace velmo;
using namespace velmo::bench;

// One model on one filled history per size. The filled items are saved for later, so that the model's own
// limit of 2,000 items leaves the large history as it is.
struct Road {
    // Fills the store first, then builds the model on top of it, so the inserts here never pass
    // through the model.
    explicit Road(int items)
    {
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        // The million-item limit lies far above the largest fill of 100,000, so the store evicts
        // nothing and the history keeps its size.
        store = std::move(*HistoryStore::open(path, StorePolicy(1'000'000, qint64(1) << 40, 36'500)).takeResult());
        // Item i is dated start plus i seconds, which puts the last one 11 seconds in the past:
        // with 2,000 items, now - 2010 + 1999. A later copy is therefore newer than the whole
        // fill.
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-items - 10);
        QStringList ids;
        for (int i = 0; i < items; ++i) {
            auto id = store->insert(
                ClipboardPayload(
                    { { Representation { QStringLiteral("public.utf8-plain-text"), noteText(i).toUtf8() } } }),
                QStringLiteral("App"), QStringLiteral("org.example.app"), start.addSecs(i));
            ids.append(id.result().value_or(QString()));
        }
        // Has to finish before the model exists, since the model's limit spares only items already
        // saved.
        store->setSaved(ids, true).waitForFinished();
        settings.setValue(QStringLiteral("captureEnabled"), true);
        prefs = std::make_unique<Preferences>(settings, silent);
        direct = std::make_unique<DirectPaste>(scheduler, editor, silent, silent, silent);
        model = std::make_unique<AppModel>(AppModel::Services { store.get(), *prefs, settings, scheduler, board, editor,
                                               session, silent, keys, silent, *direct, silent },
            false);
        // Started before the board gets its pointer. Begin, end and lastRead then come from one
        // clock and can be subtracted.
        clock.start();
        board.clock = &clock;
        settle();
        next = items;
    }

    // Lets the store and the event loop come to rest. Each round waits for a store answer and then
    // runs the queued events; those may ask the store again, hence twenty rounds instead of one.
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            store->stats().waitForFinished();
            QCoreApplication::processEvents();
        }
    }

    // One copy: returns (whole road, road after the read) in nanoseconds.
    std::pair<qint64, qint64> copyOnce()
    {
        // The running number makes each text new, so the comparison below can match this copy
        // alone.
        const QString text = QStringLiteral("fresh copy ") + noteText(next++);
        bool done = false;
        // The signal can come several times per copy. It counts once the new text heads the list
        // and no refresh is still running; the isEmpty test guards first().
        auto connection = QObject::connect(model.get(), &AppModel::changed, [&] {
            if (!model->history().clips().isEmpty() && model->history().clips().first().preview == text
                && !model->history().isRefreshing())
                done = true;
        });
        const qint64 begin = clock.nsecsElapsed();
        board.copy(text);
        // Sleeps between events instead of spinning. The flag is tested first, so a signal sent
        // from inside copy() does not leave the loop waiting.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 end = clock.nsecsElapsed();
        // The lambda refers to text and done, which end with this call, so it must be disconnected
        // before the return.
        QObject::disconnect(connection);
        return { end - begin, end - board.lastRead.load() };
    }

    // The baseline: the same kind of text goes straight to the store, without clipboard or model.
    // Building the payload falls inside the measured time, building the text does not.
    qint64 insertOnce()
    {
        const QString text = QStringLiteral("insert only ") + noteText(next++);
        const qint64 begin = clock.nsecsElapsed();
        store
            ->insert(
                ClipboardPayload({ { Representation { QStringLiteral("public.utf8-plain-text"), text.toUtf8() } } }),
                QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), QDateTime::currentDateTimeUtc())
            .waitForFinished();
        return clock.nsecsElapsed() - begin;
    }

    // Members are destroyed in reverse order: the model goes before the services it was given, and
    // the store before the directory that holds its file.
    QTemporaryDir dir;
    std::unique_ptr<HistoryStore> store;
    Settings settings;
    Silent silent;
    Editor editor;
    AlwaysAwake session;
    NoKeys keys;
    QtScheduler scheduler;
    MemoryPasteboard board;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<DirectPaste> direct;
    std::unique_ptr<AppModel> model;
    QElapsedTimer clock;
    qint64 next = 0;
};

// Filled once per size and shared by the runs of that size; emptied before the application goes.
std::map<int, std::unique_ptr<Road>> roads;

Road& road(int items)
{
    auto& slot = roads[items];
    if (!slot)
        slot = std::make_unique<Road>(items);
    return *slot;
}

// Takes the samples by value because it sorts them, and turns nanoseconds into milliseconds.
double percentile(std::vector<qint64> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    // Rounds to the nearest rank: for 100 samples and p = 0.95, 0.95 * 99 + 0.5 = 94.55 gives
    // index 94, the 95th smallest.
    const std::size_t index = std::min(samples.size() - 1, std::size_t(p * double(samples.size() - 1) + 0.5));
    return double(samples[index]) / 1e6;
}

void reportPercentiles(benchmark::State& state, const char* name, const std::vector<qint64>& samples)
{
    state.counters[std::string(name) + "_p50_ms"] = percentile(samples, 0.50);
    state.counters[std::string(name) + "_p95_ms"] = percentile(samples, 0.95);
}

void copyToRefreshedList(benchmark::State& state)
{
    Road& r = road(int(state.range(0)));
    std::vector<qint64> whole, afterRead, insertOnly;
    for (auto _ : state) {
        const auto [all, after] = r.copyOnce();
        whole.push_back(all);
        afterRead.push_back(after);
        // Manual time is in seconds, so 12,000,000 ns is passed as 0.012.
        state.SetIterationTime(double(all) / 1e9);
        state.PauseTiming();
        insertOnly.push_back(r.insertOnce());
        // Work set off by the bare insert is finished here, or it would slow the next copy.
        r.settle();
        state.ResumeTiming();
    }
    reportPercentiles(state, "road", whole);
    reportPercentiles(state, "after_read", afterRead);
    reportPercentiles(state, "insert", insertOnly);
    // The difference of two percentiles, not a percentile of differences: 9 ms after the read and
    // 3 ms for the insert give 6.
    state.counters["added_p95_ms"] = percentile(afterRead, 0.95) - percentile(insertOnly, 0.95);
}

// The count is fixed because each iteration adds two items: 100 of them grow the small history
// from 2,000 to 2,200.
BENCHMARK(copyToRefreshedList)
    ->Arg(2000)
    ->Arg(100'000)
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The roads are global and would otherwise outlive app, which is local to main.
    roads.clear();
    return 0;
}
