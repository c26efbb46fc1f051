// Cost of cutting a text to what the language model is given (the first 6000 user-perceived characters) and of
// telling whether a text fits whole, for a short note, a 100 KB text and a 16 MB one, beside a grapheme count
// over the whole text for comparison.
#include "app/services/AIAssistant.h"

#include <QTextBoundaryFinder>
#include <benchmark/benchmark.h>

using namespace velmo;

namespace {
QString aiInputText(qsizetype characters)
{
    const QString block = QStringLiteral(
        "Grüße aus München — das Café öffnet um 8 Uhr. 今日は良い天気です。 🇩🇪👍🏽 ");
    return block.repeated(characters / block.size() + 1).left(characters);
}

void BM_AIInputPrefix(benchmark::State& state)
{
    const QString text = aiInputText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(AIAssistant::prefixLength(text));
}
BENCHMARK(BM_AIInputPrefix)->Arg(200)->Arg(100'000)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);

void BM_AIInputFitsWhole(benchmark::State& state)
{
    const QString text = aiInputText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(AIAssistant::withinInputLimit(text));
}
BENCHMARK(BM_AIInputFitsWhole)->Arg(200)->Arg(6000)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);

// The boundaries of the whole text found at once, as a finder over all of it does.
void BM_AIInputWholeTextBoundaries(benchmark::State& state)
{
    const QString text = aiInputText(state.range(0));
    for (auto _ : state) {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        int count = 0;
        while (count < AIAssistant::inputLimit && graphemes.toNextBoundary() >= 0)
            ++count;
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_AIInputWholeTextBoundaries)->Arg(100'000)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
