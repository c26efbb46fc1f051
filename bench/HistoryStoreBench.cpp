// Timings of the history store on 2,000 and 100,000 stored texts: insert, the first page, the tab counts,
// a prefix search and a prune (maintenance pass). Run a Release build.
#include "store/HistoryStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

namespace {

using namespace velmo;

const QStringList kWords { QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie"),
    QStringLiteral("delta"), QStringLiteral("echo"), QStringLiteral("foxtrot"), QStringLiteral("golf"),
    QStringLiteral("hotel"), QStringLiteral("india"), QStringLiteral("juliet") };

ClipboardPayload text(qint64 n)
{
    QString body = QStringLiteral("note %1 ").arg(n);
    for (int i = 0; i < 12; ++i)
        body += kWords[(n * 7 + i * 3) % kWords.size()] + QString::number((n + i) % 97) + QLatin1Char(' ');
    return ClipboardPayload({ { Representation { QStringLiteral("public.utf8-plain-text"), body.toUtf8() } } });
}

StorePolicy roomy() { return StorePolicy(1'000'000, qint64(1) << 40, 36'500); }

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<HistoryStore> store;
    qint64 next = 0;
};

// One history per size, filled once and shared by every benchmark of that size.
Fixture& history(int items)
{
    static std::map<int, std::unique_ptr<Fixture>> cache;
    auto& slot = cache[items];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        slot->store = std::move(
            *HistoryStore::open(slot->dir.filePath(QStringLiteral("history.sqlite")), roomy()).takeResult());
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-items);
        for (; slot->next < items; ++slot->next)
            slot->store->insert(
                text(slot->next), QStringLiteral("App"), QStringLiteral("org.example.app"), start.addSecs(slot->next));
        slot->store->stats().waitForFinished();
    }
    return *slot;
}

void insertText(benchmark::State& state)
{
    Fixture& f = history(int(state.range(0)));
    for (auto _ : state) {
        auto result = f.store
                          ->insert(text(f.next++), QStringLiteral("App"), QStringLiteral("org.example.app"),
                              QDateTime::currentDateTimeUtc())
                          .result();
        benchmark::DoNotOptimize(result);
    }
}

void firstPage(benchmark::State& state)
{
    Fixture& f = history(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.store->query(ClipQuery {}).result());
}

void counts(benchmark::State& state)
{
    Fixture& f = history(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.store->counts(ClipQuery {}).result());
}

// Searches of three breadths: "char del" matches every item (two prefixes of 97 words each), "juliet9" about
// one item in twelve, "4242" a handful.
void prefixSearch(benchmark::State& state, const char* text)
{
    Fixture& f = history(int(state.range(0)));
    ClipQuery query;
    query.text = QString::fromLatin1(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.store->query(query).result());
}

// The steady state of everyday use: the history is at its 2,000-item limit, so every copy also evicts the
// oldest item.
void insertIntoFullHistory(benchmark::State& state)
{
    QTemporaryDir dir;
    auto store = std::move(
        *HistoryStore::open(dir.filePath(QStringLiteral("history.sqlite")), StorePolicy(2000, 256LL << 20, 30))
             .takeResult());
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-4000);
    qint64 n = 0;
    for (; n < 2000; ++n)
        store->insert(text(n), QStringLiteral("App"), QStringLiteral("org.example.app"), start.addSecs(n));
    store->stats().waitForFinished();
    for (auto _ : state)
        benchmark::DoNotOptimize(store
                                     ->insert(text(n++), QStringLiteral("App"), QStringLiteral("org.example.app"),
                                         QDateTime::currentDateTimeUtc())
                                     .result());
}

void prune(benchmark::State& state)
{
    Fixture& f = history(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.store->maintenance(QDateTime::currentDateTimeUtc()).result());
}

// Prune that removes items: a history over its count limit by 100 each time.
void pruneOverLimit(benchmark::State& state)
{
    const int items = int(state.range(0));
    Fixture& f = history(items);
    for (auto _ : state) {
        state.PauseTiming();
        f.store->updatePolicy(roomy()).waitForFinished();
        for (int i = 0; i < 100; ++i)
            f.store->insert(text(f.next++), QStringLiteral("App"), QStringLiteral("org.example.app"),
                QDateTime::currentDateTimeUtc());
        const qint64 count = f.store->stats().result()->first;
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            f.store->updatePolicy(StorePolicy(int(count - 100), qint64(1) << 40, 36'500)).result());
    }
}

} // namespace

BENCHMARK(insertText)->Arg(2000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(firstPage)->Arg(2000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(counts)->Arg(2000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(prefixSearch, everyItem, "char del")->Arg(2000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(prefixSearch, someItems, "juliet9")->Arg(2000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(prefixSearch, fewItems, "4242")->Arg(2000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(insertIntoFullHistory)->Unit(benchmark::kMicrosecond);
BENCHMARK(prune)->Arg(2000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(pruneOverLimit)->Arg(2000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
