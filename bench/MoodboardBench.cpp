// Moodboard rendering: a board of 60 tiles (the most one request converts) drawn as the exports draw it, at
// scale 2, and as PNG, PDF and layered SVG; the palette of a new board; and the sheet's preview, from a burst
// of three choices to the picture shown (one coalesced render at the preview's width). Run offscreen.
#include "moodboard/Moodboard.h"
#include "moodboard/MoodboardPainter.h"
#include "moodboard/MoodboardSvg.h"
#include "moodboard/MoodboardView.h"
#include "platform/QtScheduler.h"
#include "platform/SettingsStore.h"
#include "theme/VelmoButton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

using velmo::Moodboard;
using velmo::MoodboardItem;

QImage moodboardBenchPicture(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 160, 220));
    g.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 200, 120));
    p.fillRect(image.rect(), g);
    return image;
}

// 40 pictures of mixed proportions (as file-group thumbnails come, at most 900 pixels), 6 notes, 6 links with
// pictures and 8 colours.
QList<MoodboardItem> moodboardBenchItems()
{
    QList<MoodboardItem> items;
    for (int i = 0; i < 60; ++i) {
        if (i % 10 < 6 || (i % 10 == 9 && i < 40)) {
            const int w = 900;
            const int h = 500 + (i * 97) % 500;
            items.append(
                { MoodboardItem::Image { moodboardBenchPicture(w, h, i) }, QStringLiteral("site%1.org").arg(i) });
        } else if (i % 10 == 6) {
            items.append({ MoodboardItem::Note {
                               QStringLiteral("A note of some length that wraps over lines. ").repeated(4 + i % 5),
                               i % 20 == 6 },
                std::nullopt });
        } else if (i % 10 == 7) {
            items.append(
                { MoodboardItem::Link { moodboardBenchPicture(1200, 630, i),
                      QStringLiteral("A page title that runs long enough to wrap"), QStringLiteral("example.org") },
                    std::nullopt });
        } else {
            items.append({ MoodboardItem::Color { quint32((i * 0x1F3A5B) & 0xFFFFFF) }, std::nullopt });
        }
    }
    return items;
}

const Moodboard& moodboardBenchBoard()
{
    static const Moodboard board(moodboardBenchItems(), {}, QStringLiteral("Sixty tiles"));
    return board;
}

// Without colour tiles, so that every picture is sampled.
void BM_MoodboardPalette60(benchmark::State& state)
{
    QList<MoodboardItem> items = moodboardBenchItems();
    items.removeIf(
        [](const MoodboardItem& item) { return std::holds_alternative<MoodboardItem::Color>(item.content); });
    for (auto _ : state)
        benchmark::DoNotOptimize(Moodboard(items, {}, std::nullopt).palette);
}

void BM_MoodboardBitmap60Scale2(benchmark::State& state)
{
    const Moodboard& board = moodboardBenchBoard();
    QSize size;
    for (auto _ : state) {
        const auto bitmap = velmo::MoodboardPainter::bitmap(board, 2);
        size = bitmap ? bitmap->size() : QSize();
    }
    state.counters["tiles"] = double(board.items.size());
    state.counters["width px"] = size.width();
    state.counters["height px"] = size.height();
}

void BM_MoodboardPng60Scale2(benchmark::State& state)
{
    const Moodboard& board = moodboardBenchBoard();
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = velmo::MoodboardPainter::png(board, 2).value_or(QByteArray()).size();
    state.counters["MB"] = double(bytes) / 1e6;
}

void BM_MoodboardPdf60(benchmark::State& state)
{
    const Moodboard& board = moodboardBenchBoard();
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = velmo::MoodboardPainter::pdf(board).value_or(QByteArray()).size();
    state.counters["MB"] = double(bytes) / 1e6;
}

void BM_MoodboardSvg60(benchmark::State& state)
{
    const Moodboard& board = moodboardBenchBoard();
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = velmo::MoodboardSvg::document(board).toUtf8().size();
    state.counters["MB"] = double(bytes) / 1e6;
}

// Settings kept in memory.
class MoodboardBenchSettings final : public velmo::SettingsStore {
public:
    std::optional<velmo::SettingsValue> value(const QString& key) const override
    {
        const auto it = m_values.constFind(key);
        return it == m_values.constEnd() ? std::nullopt : std::optional<velmo::SettingsValue>(*it);
    }
    bool setValue(const QString& key, const velmo::SettingsValue& v) override
    {
        m_values.insert(key, v);
        return true;
    }
    bool remove(const QString& key) override { return m_values.remove(key) > 0; }
    QStringList keys() const override { return m_values.keys(); }

private:
    QHash<QString, velmo::SettingsValue> m_values;
};

// From three quick choices to the preview showing the board: the 30 ms pause, then one render on the
// render worker at the preview's width (twice its points without a window).
void BM_MoodboardSheetCoalescedPreview(benchmark::State& state)
{
    MoodboardBenchSettings settings;
    velmo::QtScheduler scheduler;
    velmo::MoodboardView view({ moodboardBenchBoard(), velmo::MoodboardFormat::image, velmo::MoodboardFormat::image,
                                  QStringLiteral("Editor"), true, QSize(860, 600) },
        settings, scheduler);
    const auto waitShown = [&] {
        QEventLoop loop;
        QObject::connect(&view, &velmo::MoodboardView::previewShown, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
    };
    waitShown(); // the first preview
    int renders = 0;
    bool grid = false;
    for (auto _ : state) {
        const int before = view.renderGeneration();
        grid = !grid;
        view.layoutButton(grid ? velmo::MoodboardOptions::Layout::grid : velmo::MoodboardOptions::Layout::masonry)
            ->click();
        view.spacingButton(velmo::MoodboardOptions::Spacing::tight)->click();
        view.spacingButton(velmo::MoodboardOptions::Spacing::regular)->click();
        waitShown();
        renders += view.renderGeneration() - before;
    }
    state.counters["renders per burst"] = double(renders) / double(state.iterations());
    state.counters["preview px"] = view.lastRenderWidth();
}

} // namespace

BENCHMARK(BM_MoodboardPalette60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoodboardBitmap60Scale2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoodboardPng60Scale2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MoodboardPdf60)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MoodboardSvg60)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MoodboardSheetCoalescedPreview)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
