// How long one scan of the screenshot folder holds the GUI thread when many files arrive at once, and
// how long the expander takes for one typed key with a full buffer.
#include "capture/ScreenshotWatcher.h"
#include "capture/SnippetExpander.h"
#include "platform/freedesktop/InotifyFolderWatcher.h"
#include "platform/freedesktop/LinuxFolderBookmark.h"
#include "platform/freedesktop/LinuxScreenshotDetector.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

namespace {

using namespace velmo;

// The clock moves only inside runAll(), so work scheduled while a round is set up waits for the
// timed part. The context object is ignored: whatever a task uses must outlive runAll().
class ManualScheduler final : public Scheduler {
public:
    Duration now() const override { return m_now; }
    TaskId after(Duration delay, QObject*, std::function<void()> task) override
    {
        m_tasks.emplace(m_next, std::make_pair(m_now + delay, std::move(task)));
        return m_next++;
    }
    void cancel(TaskId id) override { m_tasks.erase(id); }
    void runAll()
    {
        // A task leaves the map before it runs, so it may schedule or cancel others; tasks it adds
        // run in this same loop.
        while (!m_tasks.empty()) {
            auto node = m_tasks.extract(m_tasks.begin());
            // Tasks run by id, not by due time. With id 1 due at 500 and id 2 at 100, the clock
            // stays at 500 instead of going back.
            m_now = std::max(m_now, node.mapped().first);
            node.mapped().second();
        }
    }

private:
    Duration m_now { 0 };
    TaskId m_next = 1;
    std::map<TaskId, std::pair<Duration, std::function<void()>>> m_tasks;
};

void scanNewFiles(benchmark::State& state)
{
    int argc = 0;
    // Made once and kept: the library enters this function several times, and a process may hold
    // only one application object.
    static QCoreApplication* app = new QCoreApplication(argc, nullptr);
    (void)app;
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::blue);
    image.setText(QStringLiteral("Software"), QStringLiteral("gnome-screenshot"));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        InotifyFolderWatcher folderWatcher;
        LinuxFolderBookmark bookmarks;
        LinuxScreenshotDetector detector;
        ManualScheduler scheduler;
        // Declared last, so it is destroyed first, while the services passed to it still exist.
        ScreenshotWatcher watcher(folderWatcher, bookmarks, detector, scheduler);
        watcher.start(*bookmarks.make(dir.path()));
        for (int i = 0; i < state.range(0); ++i) {
            QFile f(QDir(dir.path()).filePath(QStringLiteral("capture-%1.png").arg(i)));
            f.open(QIODevice::WriteOnly);
            f.write(png);
        }
        // Handles pending folder events untimed; what they put on the scheduler waits for
        // runAll().
        QCoreApplication::processEvents();
        state.ResumeTiming();
        scheduler.runAll(); // the scan: listing, status, end marker and PNG text of every file
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(scanNewFiles)->Arg(100)->Arg(3000)->Unit(benchmark::kMillisecond);

void pasteListOfManyItems(benchmark::State& state)
{
    // Fifty snippets share "ab" and differ in the number; their payloads come to 50 * 4,000 =
    // 200,000 bytes.
    QList<Snippet> snippets;
    for (int i = 0; i < 50; ++i)
        snippets.append(Snippet { QStringLiteral("ab"), QString::number(i), {},
            ClipboardPayload(
                { { Representation { QStringLiteral("public.utf8-plain-text"), QByteArray(4000, 'x') } } }) });
    for (auto _ : state)
        benchmark::DoNotOptimize(SnippetExpander::pasteList(snippets));
}
BENCHMARK(pasteListOfManyItems)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
