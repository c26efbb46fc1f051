// Cost of one huge copy along the whole capture road: the pasteboard snapshot, the capture-time tests
// (sensitive content, capture rules with every switch on), and the store's insert (title, preview, search
// body, code flag, thumbnail). Each case runs in a fresh process of this program, so its peak memory
// (getrusage max RSS) is its own; the copy's bytes are read from a file made beforehand, as an owner would
// hold them. Run a Release build.
#include "capture/PasteboardSnapshot.h"
#include "platform/Pasteboard.h"
#include "rules/CaptureRules.h"
#include "rules/SensitiveContent.h"
#include "store/HistoryStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace velmo;

namespace {

// One item offered under one type, sizes known before the bytes move.
class HeldCopy final : public PasteboardContents {
public:
    // Both arguments are moved in, so a caller that moves its bytes here adds no second copy to
    // the peak being measured.
    HeldCopy(QString type, QByteArray data)
        : m_type(std::move(type))
        , m_data(std::move(data))
    {
    }
    qint64 changeCount() override { return 1; }
    std::optional<QList<QStringList>> items() override { return QList<QStringList> { { m_type } }; }
    std::optional<QByteArray> data(int item, const QString& type) override
    {
        if (item != 0 || type != m_type)
            return std::nullopt;
        // The returned array shares its bytes with the member until one side is changed, so
        // handing it out costs no memory by itself.
        return m_data;
    }
    // Compares the size before handing anything over. With a limit of 10, ten bytes are delivered
    // and eleven give no data with the flag set to true. A wrong item or type also gives no data,
    // but with the flag false, so the two cases can be told apart.
    BoundedData dataWithin(int item, const QString& type, qsizetype limit) override
    {
        if (item == 0 && type == m_type && m_data.size() > limit)
            return { std::nullopt, true };
        return { data(item, type), false };
    }
    bool failed() const override { return false; }

private:
    QString m_type;
    QByteArray m_data;
};

// The second field of statm is the number of resident pages. With 4096-byte pages the factor is 4,
// so 1000 pages make 4000 KiB. A file that cannot be read gives 0.
qint64 residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// User and system time of the whole process since it started, so only the difference of two calls
// says anything about a stretch of work.
double cpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Linux gives this in KiB. It is a high-water mark that does not fall when memory is freed, so a
// second case in the same process would inherit the peak of the first.
qint64 peakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The child: one copy down the road; prints "peak_kib rss_before_kib rss_after_kib snapshot_ms rules_ms
// store_ms bytes cpu_ms" (cpu_ms: processor time of every thread along the road, which a loaded machine
// inflates less than the wall-clock times).
int runCase(const QString& file, const QString& type, const QString& folder)
{
    // Each way to fail has its own exit code, from 2 for the store to 7 for the insert, and the
    // parent shows that code in its error message.
    auto store = HistoryStore::open(folder + QStringLiteral("/history.sqlite"), StorePolicy(2000, qint64(1) << 34, 30))
                     .takeResult();
    if (!store)
        return 2;
    // The store is warm before the copy: its first insert sets up statements and pages.
    (*store)
        ->insert(ClipboardPayload({ { Representation { QStringLiteral("public.utf8-plain-text"), "warm" } } }),
            QStringLiteral("App"), QStringLiteral("org.example.app"), QDateTime::currentDateTimeUtc())
        .waitForFinished();
    // Read before the first memory and processor figures are taken, so the baseline already holds
    // the copy's bytes and the time to load them is not counted.
    QByteArray bytes;
    {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return 3;
        bytes = in.readAll();
    }
    const qint64 before = residentKiB();
    const double cpuBefore = cpuMs();
    // Noted now because the bytes are moved away below.
    const qint64 size = bytes.size();
    double snapshotMs = 0;
    double rulesMs = 0;
    double storeMs = 0;
    {
        // This block sets the lifetimes: the owner, the payload and the outcome are gone when it
        // ends, so the resident size read afterwards shows what stays behind once the copy is
        // released.
        QElapsedTimer clock;
        clock.start();
        HeldCopy owner(type, std::move(bytes));
        auto taken = PasteboardSnapshot::take(owner, QStringLiteral("org.example.app"), {});
        // The result has two layers, and both must hold something before the payload can be moved
        // out.
        if (!taken || !*taken)
            return 4;
        ClipboardPayload payload = std::move(**taken);
        snapshotMs = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        CaptureRules rules;
        rules.cleanLinks = true;
        rules.trimWhitespace = true;
        rules.skipOneTimeCodes = true;
        rules.skipPatterns = { QStringLiteral("password"), QStringLiteral("/secret-[0-9]+/") };
        // Counted in the rules time, as the clock was restarted above. A fixture has to pass this
        // test and the rules below, or the case ends without figures.
        if (SensitiveContent::reason(payload.text()))
            return 5;
        const auto outcome = rules.apply(payload);
        if (outcome.isSkip())
            return 6;
        payload = outcome.payload();
        rulesMs = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        // Waiting for the result here puts the whole insert inside the store time, wherever the
        // store does the work.
        const auto id = (*store)
                            ->insert(payload, QStringLiteral("App"), QStringLiteral("org.example.app"),
                                QDateTime::currentDateTimeUtc())
                            .result();
        if (!id)
            return 7;
        storeMs = double(clock.nsecsElapsed()) / 1e6;
    }
    const double cpu = cpuMs() - cpuBefore;
    const qint64 after = residentKiB();
    // The order and the single spaces are a contract with road(), which splits the line and picks
    // its eight fields by position.
    printf("%lld %lld %lld %.1f %.1f %.1f %lld %.1f\n", static_cast<long long>(peakKiB()),
        static_cast<long long>(before), static_cast<long long>(after), snapshotMs, rulesMs, storeMs,
        static_cast<long long>(size), cpu);
    fflush(stdout);
    return 0;
}

// Made at the first call and removed with its fixtures when the program exits.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The name is the key: `make` runs only if no file of that name exists yet, so two cases with
// different contents need different names. The file is closed before the path is returned, so the
// child finds all of it.
QString fixture(const QString& name, const std::function<QByteArray()>& make)
{
    const QString path = workDir().filePath(name);
    if (!QFile::exists(path)) {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(make());
    }
    return path;
}

// Whole lines only, never more than `total` bytes. A width of 199 gives 200-byte lines, so
// 16,000,000 bytes hold 80,000 of them; a width of 1 gives 8,000,000 lines.
QByteArray lines(int width, qint64 total)
{
    QByteArray line(width, 'a');
    line.append('\n');
    QByteArray text;
    text.reserve(total);
    while (text.size() + line.size() <= total)
        text.append(line);
    return text;
}

// One single line without a break. It stops after the first unit that reaches `total`, so the
// result can run slightly over, which the 128 spare bytes allow for. The first unit is "function
// f0(a,b){return a+b*0;}var v0=f0(1,2);".
QByteArray minifiedCode(qint64 total)
{
    QByteArray code;
    code.reserve(total + 128);
    for (int i = 0; code.size() < total; ++i)
        code += "function f" + QByteArray::number(i) + "(a,b){return a+b*" + QByteArray::number(i % 97) + ";}var v"
            + QByteArray::number(i) + "=f" + QByteArray::number(i) + "(1,2);";
    return code;
}

QByteArray bitmapPng(bool noise)
{
    // At one bit a pixel this is 1000 bytes a row and 8 MB in all, while the same picture at 32
    // bits a pixel takes 256 MB. Noise hardly compresses, whereas the all-zero picture shrinks to
    // a small file.
    QImage image(8000, 8000, QImage::Format_Mono);
    image.fill(0);
    if (noise) {
        auto* random = QRandomGenerator::global();
        for (int y = 0; y < image.height(); ++y) {
            // QImage aligns its rows to 32 bits, so a row can be filled as 250 whole words.
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < image.bytesPerLine() / 4; ++x)
                line[x] = random->generate();
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The parent's side: makes the fixture, then runs this same program once per iteration with a new
// folder, so each child starts with an empty history.
void road(benchmark::State& state, const QString& name, const QString& type, std::function<QByteArray()> make)
{
    const QString file = fixture(name, make);
    for (auto _ : state) {
        QTemporaryDir folder;
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--case"), file, type, folder.path() });
        child.waitForFinished(-1);
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
        // A case that fails prints no figures, so both the exit code and the number of fields are
        // checked before any field is used.
        if (child.exitCode() != 0 || f.size() != 8) {
            state.SkipWithError(("the case failed with " + QByteArray::number(child.exitCode())).constData());
            return;
        }
        // Memory figures arrive in KiB and are divided once; the copy's size arrives in bytes and
        // is divided twice.
        const double mib = 1024.0;
        state.counters["peak_MiB"] = f[0].toDouble() / mib;
        state.counters["rss_before_MiB"] = f[1].toDouble() / mib;
        state.counters["rss_after_MiB"] = f[2].toDouble() / mib;
        state.counters["snapshot_ms"] = f[3].toDouble();
        state.counters["rules_ms"] = f[4].toDouble();
        state.counters["store_ms"] = f[5].toDouble();
        state.counters["copy_MiB"] = f[6].toDouble() / (mib * mib);
        state.counters["road_cpu_ms"] = f[7].toDouble();
        // Four times the copy plus 60 MiB: for 16,000,000 bytes, about 15.3 MiB, the goal is about
        // 121 MiB. It is shown beside the peak and not enforced.
        state.counters["goal_peak_MiB"] = 4 * f[6].toDouble() / (mib * mib) + 60;
    }
}

const QString kText = QStringLiteral("public.utf8-plain-text");
const QString kPng = QStringLiteral("public.png");

} // namespace

// One iteration is one child process. Real time is used because the work happens in that child,
// which the parent's own processor time would not show.
BENCHMARK_CAPTURE(road, oneCharacterLines16MB, QStringLiteral("short.txt"), kText, [] { return lines(1, 16'000'000); })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(road, longLines16MB, QStringLiteral("long.txt"), kText, [] { return lines(199, 16'000'000); })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(road, minifiedCode1MB, QStringLiteral("code.js"), kText, [] { return minifiedCode(1'000'000); })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(road, noisePng8000, QStringLiteral("noise.png"), kPng, [] { return bitmapPng(true); })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(road, zerosPng8000, QStringLiteral("zeros.png"), kPng, [] { return bitmapPng(false); })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Looked at before the benchmark library sees the arguments, since a child must run its one
    // case and not the whole suite. The five are the program, the flag, the file, the type and the
    // folder, in the order road() passes them.
    if (argc == 5 && qstrcmp(argv[1], "--case") == 0)
        return runCase(
            QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
