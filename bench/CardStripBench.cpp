// Frame time of the shelf's card strip while it scrolls, with 2,000 and 100,000 items in the list: one frame is
// one scroll step of the strip (recycling and refilling the cards that come into view) plus painting the whole
// strip of real cards, as the display would. The goal is 60 fps: under 16 ms a frame. Also the cost of a full
// reload and of one animated insert at the front. Runs offscreen (QT_QPA_PLATFORM=offscreen unless set).
#include "cards/CardLoads.h"
#include "cards/ClipCell.h"
#include "platform/QtScheduler.h"
#include "shelf/strip/CardStrip.h"
#include "shelf/strip/ShelfScrollView.h"
#include "theme/VelmoTheme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace velmo;

namespace {

class NoLoads final : public CardLoads {
public:
    QFuture<QImage> thumbnail(const Clip&) override { return QtFuture::makeReadyFuture(QImage()); }
    QFuture<std::optional<LinkMeta>> linkMeta(const Clip&) override
    {
        return QtFuture::makeReadyFuture(std::optional<LinkMeta>());
    }
    QImage applicationIcon(const QString&) override { return {}; }
};

Clip clipAt(int n)
{
    static const QDateTime base = QDateTime::fromSecsSinceEpoch(1'760'000'000);
    Clip clip;
    clip.id = QStringLiteral("clip-%1").arg(n);
    clip.source = QStringLiteral("Text Editor");
    clip.sourceID = QStringLiteral("org.gnome.TextEditor");
    clip.created = base.addSecs(-60 * n);
    clip.lastCopied = clip.created;
    switch (n % 4) {
    case 0:
        clip.title = QStringLiteral("Note %1").arg(n);
        clip.preview = QStringLiteral("Item %1: remember to water the plants before the weekend trip, and ask the "
                                      "neighbours to collect the post while we are away.")
                           .arg(n);
        break;
    case 1:
        clip.kind = ClipKind::link;
        clip.title = QStringLiteral("https://example.org/articles/%1").arg(n);
        clip.preview = clip.title;
        break;
    case 2:
        clip.title = QStringLiteral("#3A7BF2");
        clip.preview = clip.title;
        break;
    default:
        clip.isCode = true;
        clip.title = QStringLiteral("fn main()");
        clip.preview
            = QStringLiteral("fn main() {\n    let n = %1;\n    println!(\"{}\", n * 2);\n}\n").arg(n).repeated(8);
        break;
    }
    return clip;
}

class Source final : public CardStripDataSource {
public:
    int count = 0;
    int front = 0; // items inserted at the front since the start
    int numberOfItems() const override { return count; }
    void configureCell(ClipCell& cell, int index) override
    {
        CardEnvironment environment;
        environment.now = QDateTime::fromSecsSinceEpoch(1'760'000'300);
        cell.configure(clipAt(index - front + 1'000'000), index, environment, loads);
    }
    NoLoads loads;
};

// A bottom shelf as wide as a full-HD screen: seven cards in view.
struct Shelf {
    explicit Shelf(int items)
    {
        window.resize(1920, 330);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        scroll = new ShelfScrollView(clock, &window);
        scroll->setGeometry(window.rect());
        strip = new CardStrip(clock, scroll);
        strip->setItemSize({ 272, 292 });
        strip->setSpacing(16);
        strip->setInsets({ 24, 18, 24, 18 });
        source.count = items;
        strip->setDataSource(&source);
        window.show();
        frame = QImage(window.size(), QImage::Format_ARGB32_Premultiplied);
    }
    void paint()
    {
        frame.fill(Qt::transparent);
        window.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    QtScheduler clock;
    QWidget window;
    ShelfScrollView* scroll;
    CardStrip* strip;
    Source source;
    QImage frame;
};

// One frame of scrolling by `step` px (args: items, step), wrapping back to the start near the end; step 0
// paints without scrolling.
void BM_ScrollFrame(benchmark::State& state)
{
    Shelf shelf(int(state.range(0)));
    const qreal step = qreal(state.range(1));
    // Start in the middle of the list, where the offsets are large.
    qreal offset = shelf.scroll->maximumOffset() / 2;
    for (auto _ : state) {
        offset += step;
        if (offset > shelf.scroll->maximumOffset())
            offset = 0;
        shelf.scroll->scrollTo(offset);
        shelf.paint();
    }
    state.counters["cells"] = shelf.strip->cellCount();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The strip's own share of a frame: the scroll step alone (recycling, refilling and placing the cards, hover
// and paging checks), without painting.
void BM_ScrollStep(benchmark::State& state)
{
    Shelf shelf(int(state.range(0)));
    const qreal step = qreal(state.range(1));
    qreal offset = shelf.scroll->maximumOffset() / 2;
    for (auto _ : state) {
        offset += step;
        if (offset > shelf.scroll->maximumOffset())
            offset = 0;
        shelf.scroll->scrollTo(offset);
    }
}

// Re-reading the list and refilling every visible card (a reload of the strip).
void BM_Reload(benchmark::State& state)
{
    Shelf shelf(int(state.range(0)));
    for (auto _ : state) {
        shelf.strip->reloadData();
        shelf.paint();
    }
}

// One new item at the front: the batch starts and its first frame is painted.
void BM_InsertAtFront(benchmark::State& state)
{
    Shelf shelf(int(state.range(0)));
    for (auto _ : state) {
        ++shelf.source.count;
        ++shelf.source.front;
        shelf.strip->performBatchUpdates({ {}, { 0 }, {} });
        shelf.paint();
        state.PauseTiming();
        QCoreApplication::processEvents();
        shelf.strip->reloadData(); // ends the batch
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ScrollFrame)
    ->Args({ 2'000, 0 }) // painting alone
    ->Args({ 2'000, 24 })
    ->Args({ 100'000, 24 })
    ->Args({ 2'000, 288 })
    ->Args({ 100'000, 288 })
    ->Args({ 100'000, 2'016 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStep)
    ->Args({ 2'000, 24 })
    ->Args({ 100'000, 24 })
    ->Args({ 2'000, 288 })
    ->Args({ 100'000, 288 })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reload)->Arg(2'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertAtFront)->Arg(2'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    VelmoTheme::apply(QStringLiteral("light"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
