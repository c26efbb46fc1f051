// Cost of the capture-time tests of one copy: the sensitive-content test, the capture rules and the
// code detector, over an ordinary short copy, a 4000-character text and a 100 KB text; and each test over the
// worst texts known for it, at 64 KB and 1 MB.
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

// Worst cases, each at 64 KB and 1 MB (state.range(0) is the size in code units).
namespace {
QString repeatedTo(const QString& unit, qsizetype size) { return unit.repeated(size / unit.size() + 1).left(size); }

// A web-token header may start after every hyphen of one long run of token characters.
QString manyHeaderStarts(qsizetype size) { return repeatedTo(QStringLiteral("-eyJ"), size - 1) + QLatin1Char('.'); }
// Leading emoji take the script of the first letter, at the very end: the grapheme windows see no letter.
QString emojiBeforeScript(qsizetype size)
{
    return repeatedTo(QString::fromUtf8("\xf0\x9f\x91\x8d"), size - 1) + QString::fromUtf8("\xe0\xa4\x95");
}
// Tailored clusters all the way through.
QString devanagari(qsizetype size)
{
    return repeatedTo(QString::fromUtf8("\xe0\xa4\x95\xe0\xa5\x8d\xe0\xa4\xb7\xe0\xa4\xbf "), size);
}
// One long run of token-prefix characters with no boundary.
QString tokenPrefixes(qsizetype size) { return repeatedTo(QStringLiteral("xoxb-sk-glpat-AKIA"), size); }
// Almost a card number, again and again.
QString digitRun(qsizetype size) { return repeatedTo(QStringLiteral("4111 1111 "), size); }

void worst(benchmark::State& state, QString (*make)(qsizetype))
{
    const QString text = make(state.range(0));
    const CaptureRules rules = userRules();
    const ClipboardPayload payload = payloadOf(text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SensitiveContent::reason(text));
        benchmark::DoNotOptimize(rules.apply(payload));
        benchmark::DoNotOptimize(CodeDetector::isCode(text, kSourceID));
    }
}
} // namespace

static void BM_WorstManyHeaderStarts(benchmark::State& state) { worst(state, manyHeaderStarts); }
static void BM_WorstEmojiBeforeScript(benchmark::State& state) { worst(state, emojiBeforeScript); }
static void BM_WorstDevanagari(benchmark::State& state) { worst(state, devanagari); }
static void BM_WorstTokenPrefixes(benchmark::State& state) { worst(state, tokenPrefixes); }
static void BM_WorstDigitRun(benchmark::State& state) { worst(state, digitRun); }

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

BENCHMARK(BM_WorstManyHeaderStarts)->Arg(64 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorstEmojiBeforeScript)->Arg(64 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorstDevanagari)->Arg(64 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorstTokenPrefixes)->Arg(64 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorstDigitRun)->Arg(64 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
