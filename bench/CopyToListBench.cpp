// The road of one copy through the application model, on histories of 2,000 and 100,000 items: from the
// clipboard's change to the refreshed list, and the part after the read (rules, detectors, insert, list
// reload) beside the store's insert alone. Each benchmark reports p50 and p95 in milliseconds. Run a Release
// build.
#include "app/AppModel.h"
#include "app/Preferences.h"
#include "capture/ClipboardMonitor.h"
#include "capture/DirectPaste.h"
#include "platform/AccessibilityTrust.h"
#include "platform/ApplicationInfo.h"
#include "platform/KeyPoster.h"
#include "platform/KeyStream.h"
#include "platform/NoticeSink.h"
#include "platform/Pasteboard.h"
#include "platform/QtScheduler.h"
#include "platform/SessionMonitor.h"
#include "platform/SettingsStore.h"
#include "platform/SoundPlayer.h"
#include "store/HistoryStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <map>

namespace {

using namespace velmo;

// --- Quiet stand-ins for the services the road does not use ----------------------------------------------

class MemoryPasteboard final : public Pasteboard {
public:
    qint64 changeCount() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_count;
    }
    std::unique_ptr<PasteboardContents> open() override { return std::make_unique<Contents>(*this); }
    bool write(const QList<PasteboardItem>& items, QObject*, ReadHandler) override
    {
        qint64 count;
        {
            QMutexLocker lock(&m_mutex);
            m_items.clear();
            for (const PasteboardItem& item : items)
                m_items.append(item.representations);
            count = ++m_count;
        }
        Q_EMIT changeCountChanged(count);
        return true;
    }
    // Another application copies `text`; the change is announced at once, as the X11 pasteboard does.
    void copy(const QString& text)
    {
        qint64 count;
        {
            QMutexLocker lock(&m_mutex);
            m_items = { { Representation { QStringLiteral("public.utf8-plain-text"), text.toUtf8() } } };
            count = ++m_count;
        }
        Q_EMIT changeCountChanged(count);
    }
    // When the reader last took data off the pasteboard.
    std::atomic<qint64> lastRead { 0 };
    QElapsedTimer* clock = nullptr;

private:
    class Contents final : public PasteboardContents {
    public:
        explicit Contents(MemoryPasteboard& board)
            : m_board(board)
        {
        }
        qint64 changeCount() override { return m_board.changeCount(); }
        std::optional<QList<QStringList>> items() override
        {
            QMutexLocker lock(&m_board.m_mutex);
            QList<QStringList> types;
            for (const auto& item : m_board.m_items) {
                QStringList names;
                for (const Representation& rep : item)
                    names.append(rep.type);
                types.append(names);
            }
            return types;
        }
        std::optional<QByteArray> data(int item, const QString& type) override
        {
            if (m_board.clock)
                m_board.lastRead = m_board.clock->nsecsElapsed();
            QMutexLocker lock(&m_board.m_mutex);
            if (item < 0 || item >= m_board.m_items.size())
                return std::nullopt;
            for (const Representation& rep : m_board.m_items[item])
                if (rep.type == type)
                    return rep.data;
            return std::nullopt;
        }
        bool failed() const override { return false; }

    private:
        MemoryPasteboard& m_board;
    };

    mutable QMutex m_mutex;
    QList<QList<Representation>> m_items;
    qint64 m_count = 1;
};

class Settings final : public SettingsStore {
public:
    std::optional<SettingsValue> value(const QString& key) const override
    {
        const auto it = m_values.constFind(key);
        return it == m_values.constEnd() ? std::nullopt : std::optional<SettingsValue>(*it);
    }
    bool setValue(const QString& key, const SettingsValue& value) override
    {
        m_values.insert(key, value);
        return true;
    }
    bool remove(const QString& key) override { return m_values.remove(key) > 0; }
    QStringList keys() const override { return m_values.keys(); }

private:
    QMap<QString, SettingsValue> m_values;
};

struct Silent final : SoundPlayer, AccessibilityTrust, KeyPoster, NoticeSink, ApplicationInfo {
    QStringList soundNames() const override { return {}; }
    bool play(const QString&, float) override { return false; }
    bool isTrusted() override { return true; }
    bool requestTrust() override { return true; }
    void show(const NoticeContent&, std::optional<std::chrono::milliseconds>) override { }
    bool canPost() override { return true; }
    quint32 pasteKeyCode() override { return 55; }
    bool postKeyCode(quint32, KeyModifiers, int) override { return true; }
    bool postKeysym(quint32, KeyModifiers, int) override { return true; }
    bool secureInputActive() override { return false; }
    std::optional<QString> executablePath(qint64) override { return std::nullopt; }
};

struct Editor final : FrontApplication {
    std::optional<RunningApplication> frontmost() override
    {
        return RunningApplication { QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 1 };
    }
    bool isRunning(const RunningApplication&) override { return true; }
};

struct AlwaysAwake final : SessionMonitor { };

struct NoKeys final : KeyStream {
    bool start() override { return false; }
};

QString noteText(qint64 n)
{
    static const QStringList words { QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie"),
        QStringLiteral("delta"), QStringLiteral("echo"), QStringLiteral("foxtrot") };
    QString body = QStringLiteral("note %1 ").arg(n);
    for (int i = 0; i < 12; ++i)
        body += words[(n * 7 + i * 3) % words.size()] + QString::number((n + i) % 97) + QLatin1Char(' ');
    return body;
}

// One model on one filled history per size. The filled items are saved for later, so that the model's own
// limit of 2,000 items leaves the large history as it is.
struct Road {
    explicit Road(int items)
    {
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        store = std::move(*HistoryStore::open(path, StorePolicy(1'000'000, qint64(1) << 40, 36'500)).takeResult());
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-items - 10);
        QStringList ids;
        for (int i = 0; i < items; ++i) {
            auto id = store->insert(
                ClipboardPayload(
                    { { Representation { QStringLiteral("public.utf8-plain-text"), noteText(i).toUtf8() } } }),
                QStringLiteral("App"), QStringLiteral("org.example.app"), start.addSecs(i));
            ids.append(id.result().value_or(QString()));
        }
        store->setSaved(ids, true).waitForFinished();
        settings.setValue(QStringLiteral("captureEnabled"), true);
        prefs = std::make_unique<Preferences>(settings, silent);
        direct = std::make_unique<DirectPaste>(scheduler, editor, silent, silent, silent);
        model = std::make_unique<AppModel>(AppModel::Services { store.get(), *prefs, settings, scheduler, board, editor,
                                               session, silent, keys, silent, *direct, silent },
            false);
        clock.start();
        board.clock = &clock;
        settle();
        next = items;
    }

    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            store->stats().waitForFinished();
            QCoreApplication::processEvents();
        }
    }

    // One copy: returns (whole road, road after the read) in nanoseconds.
    std::pair<qint64, qint64> copyOnce()
    {
        const QString text = QStringLiteral("fresh copy ") + noteText(next++);
        bool done = false;
        auto connection = QObject::connect(model.get(), &AppModel::changed, [&] {
            if (!model->clips().isEmpty() && model->clips().first().preview == text && !model->isRefreshing())
                done = true;
        });
        const qint64 begin = clock.nsecsElapsed();
        board.copy(text);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 end = clock.nsecsElapsed();
        QObject::disconnect(connection);
        return { end - begin, end - board.lastRead.load() };
    }

    qint64 insertOnce()
    {
        const QString text = QStringLiteral("insert only ") + noteText(next++);
        const qint64 begin = clock.nsecsElapsed();
        store
            ->insert(
                ClipboardPayload({ { Representation { QStringLiteral("public.utf8-plain-text"), text.toUtf8() } } }),
                QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), QDateTime::currentDateTimeUtc())
            .waitForFinished();
        return clock.nsecsElapsed() - begin;
    }

    QTemporaryDir dir;
    std::unique_ptr<HistoryStore> store;
    Settings settings;
    Silent silent;
    Editor editor;
    AlwaysAwake session;
    NoKeys keys;
    QtScheduler scheduler;
    MemoryPasteboard board;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<DirectPaste> direct;
    std::unique_ptr<AppModel> model;
    QElapsedTimer clock;
    qint64 next = 0;
};

// Filled once per size and shared by the runs of that size; emptied before the application goes.
std::map<int, std::unique_ptr<Road>> roads;

Road& road(int items)
{
    auto& slot = roads[items];
    if (!slot)
        slot = std::make_unique<Road>(items);
    return *slot;
}

double percentile(std::vector<qint64> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const std::size_t index = std::min(samples.size() - 1, std::size_t(p * double(samples.size() - 1) + 0.5));
    return double(samples[index]) / 1e6;
}

void reportPercentiles(benchmark::State& state, const char* name, const std::vector<qint64>& samples)
{
    state.counters[std::string(name) + "_p50_ms"] = percentile(samples, 0.50);
    state.counters[std::string(name) + "_p95_ms"] = percentile(samples, 0.95);
}

void copyToRefreshedList(benchmark::State& state)
{
    Road& r = road(int(state.range(0)));
    std::vector<qint64> whole, afterRead, insertOnly;
    for (auto _ : state) {
        const auto [all, after] = r.copyOnce();
        whole.push_back(all);
        afterRead.push_back(after);
        state.SetIterationTime(double(all) / 1e9);
        state.PauseTiming();
        insertOnly.push_back(r.insertOnce());
        r.settle();
        state.ResumeTiming();
    }
    reportPercentiles(state, "road", whole);
    reportPercentiles(state, "after_read", afterRead);
    reportPercentiles(state, "insert", insertOnly);
    state.counters["added_p95_ms"] = percentile(afterRead, 0.95) - percentile(insertOnly, 0.95);
}

BENCHMARK(copyToRefreshedList)
    ->Arg(2000)
    ->Arg(100'000)
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    roads.clear();
    return 0;
}
