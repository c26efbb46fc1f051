// Timings of the history store on 2,000 and 100,000 stored texts: insert, the first page, the tab counts,
// searches of every breadth (page and counts apart, with their 95th percentile per call) and a prune
// (maintenance pass). Run a Release build.
#include "store/HistoryStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <sqlite3.h>
#include <vector>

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
    if (n % 50 == 0)
        body += QStringLiteral("東京タワー ");
    if (n % 40 == 0)
        body += QStringLiteral("#%1 ").arg(n % 7);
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

// What the search field asks at each keystroke: the page, the tab counts (whose "all" is the total), and both
// in turn as the field asks them. Before each call an unchanged item is written again, so that nothing the
// store may keep from the previous call of the same search is reused. Each call's time is kept and its 95th
// percentile reported as p95_us.
enum class Part { page, counts, keystroke };

void search(benchmark::State& state, const char* text, Part part)
{
    Fixture& f = history(int(state.range(0)));
    const QString touched = f.store->query(ClipQuery {}).result()->first().id;
    ClipQuery query;
    query.text = QString::fromUtf8(text);
    std::vector<double> micros;
    for (auto _ : state) {
        state.PauseTiming();
        f.store->setSaved(touched, false).waitForFinished();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (part != Part::counts)
            benchmark::DoNotOptimize(f.store->query(query).result());
        if (part != Part::page)
            benchmark::DoNotOptimize(f.store->counts(query).result());
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty())
        state.counters["p95_us"] = micros[std::min(micros.size() - 1, micros.size() * 95 / 100)];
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

// The size of the history file (with its write-ahead log) and the part of it the character index takes, read
// through SQLite's page statistics on a second connection.
void fileSize(benchmark::State& state)
{
    Fixture& f = history(int(state.range(0)));
    f.store->maintenance(QDateTime::currentDateTimeUtc()).waitForFinished();
    const QString path = f.dir.filePath(QStringLiteral("history.sqlite"));
    double characterIndex = 0;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db,
                    "SELECT COALESCE(SUM(pgsize),0) FROM dbstat WHERE name LIKE 'clip\\_chars\\_%' ESCAPE '\\'", -1,
                    &statement, nullptr)
                    == SQLITE_OK
                && sqlite3_step(statement) == SQLITE_ROW)
                characterIndex = double(sqlite3_column_int64(statement, 0));
            sqlite3_finalize(statement);
        }
        sqlite3_close_v2(db);
    }
    state.counters["file_kB"] = double(QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size()) / 1024;
    state.counters["charIndex_kB"] = characterIndex / 1024;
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
#define VELMO_SEARCH_BENCH(name, text)                                                                                 \
    BENCHMARK_CAPTURE(search, name##Page, text, Part::page)->Arg(2000)->Arg(100000)->Unit(benchmark::kMicrosecond);    \
    BENCHMARK_CAPTURE(search, name##Counts, text, Part::counts)                                                        \
        ->Arg(2000)                                                                                                    \
        ->Arg(100000)                                                                                                  \
        ->Unit(benchmark::kMicrosecond);                                                                               \
    BENCHMARK_CAPTURE(search, name##Keystroke, text, Part::keystroke)                                                  \
        ->Arg(2000)                                                                                                    \
        ->Arg(100000)                                                                                                  \
        ->Unit(benchmark::kMicrosecond)
VELMO_SEARCH_BENCH(oneLetter, "c");
VELMO_SEARCH_BENCH(twoLetters, "ch");
VELMO_SEARCH_BENCH(twoOneLetterWords, "c d");
VELMO_SEARCH_BENCH(narrowWord, "4242");
VELMO_SEARCH_BENCH(cjkText, "東京");
VELMO_SEARCH_BENCH(symbol, "#");
BENCHMARK(insertIntoFullHistory)->Unit(benchmark::kMicrosecond);
BENCHMARK(fileSize)->Arg(2000)->Arg(100000)->Iterations(1);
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
