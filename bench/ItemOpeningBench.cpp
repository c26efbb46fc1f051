// Cost of deciding what opening an item does, paid each time a card's menu opens or a card is opened: a
// link, a document, a program (read for its first bytes and type), a missing file and a long text.
#include "shelf/ItemOpening.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmo;

namespace {

// Sets just the id, kind and preview; the other fields keep their defaults.
Clip item(ClipKind kind, const QString& text)
{
    Clip clip;
    clip.id = QStringLiteral("A");
    clip.kind = kind;
    clip.preview = text;
    return clip;
}

struct Files {
    QTemporaryDir dir;
    // Resolves the directory, not the file, because canonicalPath is empty for a path that does
    // not exist and gone.txt needs an address too. Full encoding turns the space in the report's
    // name into %20.
    QString url(const QString& name) const
    {
        return QUrl::fromLocalFile(QDir(dir.path()).canonicalPath() + QLatin1Char('/') + name)
            .toString(QUrl::FullyEncoded);
    }
    Files()
    {
        QFile doc(dir.filePath(QStringLiteral("Quarterly report.pdf")));
        doc.open(QIODevice::WriteOnly);
        doc.write("%PDF-1.4\n");
        doc.close();
        // The name has no extension, so only the first bytes, "#!", tell that this is a script.
        QFile script(dir.filePath(QStringLiteral("deploy")));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nexit 0\n");
        script.close();
    }
};

const Files& files()
{
    // Written on first use and kept until the program ends, so later runs find the same files.
    static const Files f;
    return f;
}

// The caller builds the clip beforehand, files included, so the loop times the decision alone.
void decide(benchmark::State& state, const Clip& clip)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ItemOpening::decide(clip));
}

void BM_Link(benchmark::State& state)
{
    decide(state, item(ClipKind::link, QStringLiteral("https://example.com/articles/2026/12/16?ref=velmo")));
}
void BM_Document(benchmark::State& state)
{
    decide(state, item(ClipKind::file, files().url(QStringLiteral("Quarterly report.pdf"))));
}
void BM_Script(benchmark::State& state) { decide(state, item(ClipKind::file, files().url(QStringLiteral("deploy")))); }
void BM_MissingFile(benchmark::State& state)
{
    // Files never writes this name, so the address is well formed but leads nowhere.
    decide(state, item(ClipKind::file, files().url(QStringLiteral("gone.txt"))));
}
void BM_LongText(benchmark::State& state)
{
    // 25 characters repeated 20 times make a text of 500.
    decide(state, item(ClipKind::text, QStringLiteral("Meeting notes, Thursday. ").repeated(20)));
}

} // namespace

BENCHMARK(BM_Link);
BENCHMARK(BM_Document);
BENCHMARK(BM_Script);
BENCHMARK(BM_MissingFile);
BENCHMARK(BM_LongText);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
