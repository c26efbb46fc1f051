// Cost of the capture-time tests of one copy: the sensitive-content test, the capture rules and the
// code detector, over an ordinary short copy, a 4000-character text and a 100 KB text.
#include "rules/CaptureRules.h"
#include "rules/CodeDetector.h"
#include "rules/SensitiveContent.h"

#include <benchmark/benchmark.h>

using namespace velmo;

namespace {
const QString kSourceID = QStringLiteral("org.mozilla.firefox");

QString ordinaryText()
{
    return QStringLiteral("Meeting moved to Thursday at 3pm, room 4.12 — bring the printed agenda please.");
}

QString mixedText(qsizetype characters)
{
    const QString block = QStringLiteral(
        "The quarterly report is attached. Please review the numbers before Friday.\n"
        "func load(url: URL) throws -> Data {\n    let data = try Data(contentsOf: url)\n    return data;\n}\n"
        "SELECT id, name FROM users WHERE active = 1;\n"
        "Grüße aus München — das Café öffnet um 8 Uhr. 今日は良い天気です。\n");
    return block.repeated(characters / block.size() + 1).left(characters);
}

CaptureRules userRules()
{
    CaptureRules rules;
    rules.cleanLinks = true;
    rules.trimWhitespace = true;
    rules.skipOneTimeCodes = true;
    rules.skipPatterns = { QStringLiteral("confidential"), QStringLiteral("/\\bIBAN\\s*[A-Z]{2}\\d{2}/"),
        QStringLiteral("do not copy") };
    return rules;
}

ClipboardPayload payloadOf(const QString& text)
{
    return ClipboardPayload({ { Representation { QStringLiteral("public.utf8-plain-text"), text.toUtf8() } } });
}

// The whole test of one copy, as the capture step runs it.
void captureTest(benchmark::State& state, const QString& text)
{
    const CaptureRules rules = userRules();
    const ClipboardPayload payload = payloadOf(text);
    for (auto _ : state) {
        const auto payloadText = payload.text();
        benchmark::DoNotOptimize(SensitiveContent::reason(payloadText));
        const auto outcome = rules.apply(payload);
        benchmark::DoNotOptimize(CodeDetector::isCode(outcome.payload().text().value_or(QString()), kSourceID));
    }
}
} // namespace

static void BM_CaptureTestOrdinaryCopy(benchmark::State& state) { captureTest(state, ordinaryText()); }
static void BM_CaptureTest4000Characters(benchmark::State& state) { captureTest(state, mixedText(4000)); }
static void BM_CaptureTest100KB(benchmark::State& state) { captureTest(state, mixedText(100 * 1024)); }

static void BM_SensitiveContent4000(benchmark::State& state)
{
    const std::optional<QString> text = mixedText(4000);
    for (auto _ : state)
        benchmark::DoNotOptimize(SensitiveContent::reason(text));
}

static void BM_SensitiveContent100KB(benchmark::State& state)
{
    const std::optional<QString> text = mixedText(100 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(SensitiveContent::reason(text));
}

static void BM_CaptureRules4000(benchmark::State& state)
{
    const CaptureRules rules = userRules();
    const ClipboardPayload payload = payloadOf(mixedText(4000));
    for (auto _ : state)
        benchmark::DoNotOptimize(rules.apply(payload));
}

static void BM_CaptureRules100KB(benchmark::State& state)
{
    const CaptureRules rules = userRules();
    const ClipboardPayload payload = payloadOf(mixedText(100 * 1024));
    for (auto _ : state)
        benchmark::DoNotOptimize(rules.apply(payload));
}

static void BM_CodeDetector4000(benchmark::State& state)
{
    const QString text = mixedText(4000);
    for (auto _ : state)
        benchmark::DoNotOptimize(CodeDetector::isCode(text, kSourceID));
}

static void BM_CodeDetector100KB(benchmark::State& state)
{
    const QString text = mixedText(100 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(CodeDetector::isCode(text, kSourceID));
}

// A runaway user pattern over the largest window: bounded by the pattern work budget.
static void BM_RunawaySkipPattern(benchmark::State& state)
{
    CaptureRules rules;
    rules.skipPatterns = { QStringLiteral("/(a|aa)+$/") };
    const ClipboardPayload payload = payloadOf(QString(65536, QLatin1Char('a')) + QLatin1Char('!'));
    for (auto _ : state)
        benchmark::DoNotOptimize(rules.apply(payload));
}

BENCHMARK(BM_CaptureTestOrdinaryCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaptureTest4000Characters)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaptureTest100KB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SensitiveContent4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SensitiveContent100KB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaptureRules4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaptureRules100KB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodeDetector4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodeDetector100KB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunawaySkipPattern)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
