// The shelf's key handling and selection on a full history list: one key press from the event to its
// decision, a focus move and a Shift-click range at the end of the list, the selected items of a full
// selection. Every one of them runs on the GUI thread inside a key or mouse event.
#include "platform/Scheduler.h"
#include "shelf/keys/ShelfKeys.h"
#include "shelf/selection/ShelfSelection.h"

#include <QKeyEvent>
#include <benchmark/benchmark.h>

using namespace velmo;

namespace {

// The most the history holds.
constexpr int kItems = 2000;

class StillClock final : public Scheduler {
public:
    Duration now() const override { return Duration(0); }
    TaskId after(Duration, QObject*, std::function<void()>) override { return 1; }
    void cancel(TaskId) override { }
};

QList<Clip> fullList()
{
    QList<Clip> clips;
    for (int i = 0; i < kItems; ++i) {
        Clip c;
        c.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        clips.append(c);
    }
    return clips;
}

void BM_KeyDecision(benchmark::State& state)
{
    StillClock clock;
    ShelfKeys keys(clock);
    ShelfKeyContext context;
    context.itemCount = kItems;
    context.hasFocus = context.hasFocusedItem = true;
    context.layoutEdge = ShelfEdge::bottom;
    // A key that runs through every stage to type-to-search, and one decided by a binding.
    const QKeyEvent letter(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    const QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    for (auto _ : state) {
        benchmark::DoNotOptimize(keys.handle(ShelfKeyPress::from(letter), context));
        benchmark::DoNotOptimize(keys.handle(ShelfKeyPress::from(right), context));
    }
}
BENCHMARK(BM_KeyDecision);

void BM_MoveFocusAtTheEnd(benchmark::State& state)
{
    const QList<Clip> clips = fullList();
    ShelfSelection selection;
    selection.selectOnly(clips.at(kItems - 2).id);
    for (auto _ : state) {
        selection.moveFocus(state.range(0) ? 1 : -1, bool(state.range(0)), clips);
        selection.moveFocus(state.range(0) ? -1 : 1, bool(state.range(0)), clips);
    }
}
BENCHMARK(BM_MoveFocusAtTheEnd)->Arg(0)->Arg(1);

void BM_ShiftClickWholeList(benchmark::State& state)
{
    const QList<Clip> clips = fullList();
    for (auto _ : state) {
        ShelfSelection selection;
        selection.selectOnly(clips.first().id);
        benchmark::DoNotOptimize(selection.click(clips.last(), { false, true, false, 1 }, clips));
    }
}
BENCHMARK(BM_ShiftClickWholeList);

void BM_SelectedClipsOfAll(benchmark::State& state)
{
    const QList<Clip> clips = fullList();
    ShelfSelection selection;
    selection.selectAll(clips);
    for (auto _ : state)
        benchmark::DoNotOptimize(selection.selectedClips(clips));
}
BENCHMARK(BM_SelectedClipsOfAll);

} // namespace

BENCHMARK_MAIN();
