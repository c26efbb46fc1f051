// Cost of reading a copied link's page and shrinking its pictures, on a worker thread: the metadata parse of
// an ordinary page and of pages at the download limit built to be slow (all tags, all references, "<" without
// end), and the shrinking of a large photo to the stored picture.
#include "web/LinkFetch.h"
#include "web/PageMetadata.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace velmo;

namespace {

const QUrl linkBenchBase(QStringLiteral("https://news.example.com/articles/today.html"));

QString linkBenchOrdinaryPage()
{
    QString page = QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Today</title>"
                                  "<meta property=\"og:title\" content=\"Today&#8217;s news &ndash; all of it\">"
                                  "<meta property=\"og:description\" content=\"What happened, &amp; why.\">"
                                  "<meta property=\"og:image\" content=\"/lead.jpg\">"
                                  "<link rel=\"icon\" sizes=\"32x32\" href=\"/i.png\"><link rel=\"stylesheet\" "
                                  "href=\"/s.css\"></head><body>");
    // Whole paragraphs are added until the page has at least 60,000 characters, so it may run over
    // by part of one. The metadata all stands in the head; the rest is plain body text.
    while (page.size() < 60'000)
        page += QStringLiteral("<p>Paragraph with <a href=\"/x\">a link</a> and some words to read.</p>\n");
    return page + QStringLiteral("</body></html>");
}

// Integer division rounds down, so the page holds whole units and never exceeds the limit: a limit
// of 1,000 and a unit of 6 would give 166 units, 996 characters. The unit must not be empty.
QString linkBenchFilled(const QString& unit) { return unit.repeated(int(LinkFetch::pageLimit / unit.size())); }

void linkBenchParse(benchmark::State& state, const QString& page)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PageMetadata::parse(page, linkBenchBase));
    // Counted in UTF-8 bytes, because size() of a QString counts UTF-16 units. The conversion runs
    // once, after the timed loop.
    state.SetBytesProcessed(state.iterations() * page.toUtf8().size());
}

QByteArray linkBenchPhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(250, 140, 60));
    gradient.setColorAt(1, QColor(40, 90, 220));
    painter.fillRect(image.rect(), gradient);
    // Painting has to end before the image is saved, so that the drawing is complete.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

void BM_ParseOrdinaryPage(benchmark::State& state) { linkBenchParse(state, linkBenchOrdinaryPage()); }
void BM_ParseAllMetaTags(benchmark::State& state)
{
    // Every tag carries four references to decode; its content reads &A<b> afterwards.
    linkBenchParse(state, linkBenchFilled(QStringLiteral("<meta name=\"k\" content=\"&amp;&#x41;&lt;b&gt;\">")));
}
// No ">" occurs anywhere, so a search for the end of a tag runs to the end of the page. Repeating
// that from each "<" would make the time grow with the square of the length.
void BM_ParseUnclosedTags(benchmark::State& state) { linkBenchParse(state, linkBenchFilled(QStringLiteral("<meta "))); }
void BM_ParseAllIcons(benchmark::State& state)
{
    // All icons state the same size, so none stands out by size and each tag has to be looked at.
    linkBenchParse(state, linkBenchFilled(QStringLiteral("<link rel=\"icon\" sizes=\"9x9\" href=\"/a/b/c.png\">")));
}
void BM_ShrinkPhoto(benchmark::State& state)
{
    // Encoded once outside the loop. The shrinking starts from JPEG bytes, so decoding is part of
    // the measured time.
    const QByteArray photo = linkBenchPhoto(4000, 3000);
    for (auto _ : state)
        benchmark::DoNotOptimize(LinkFetch::downscale(photo, LinkFetch::pictureSide, LinkFetch::Encoding::jpeg));
}
void BM_ShrinkIcon(benchmark::State& state)
{
    // A format with an alpha channel, which PNG can keep, unlike the opaque photo above.
    QImage image(512, 512, QImage::Format_ARGB32);
    image.fill(QColor(30, 160, 90));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    for (auto _ : state)
        benchmark::DoNotOptimize(LinkFetch::downscale(png, LinkFetch::iconSide, LinkFetch::Encoding::png));
}

} // namespace

BENCHMARK(BM_ParseOrdinaryPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAllMetaTags)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseUnclosedTags)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAllIcons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShrinkPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShrinkIcon)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin while it is
    // constructed; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
