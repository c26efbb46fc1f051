// Copy to item of a 3000 × 2000 picture copied from a browser, on a real X server: a foreign owner
// (tests/platform/x11/clipboard_test_owner, slow-offer mode) offers the picture as a browser does, under PNG,
// JPEG, BMP, TIFF and icon targets beside its HTML, and pays for every request as for a fresh encoding (a wait
// per MiB served). The clock runs from the program learning of the new owner to the item's row in the history file.
// Figures: copy_to_item_ms; read_ms (owner taken -> payload delivered by the monitor), store_ms (insert with
// its thumbnail), thumbnail_ms (the thumbnail made again from the stored item), per target asked by the copy the
// time of reading it alone ("read_ms <target>") and its size ("MiB <target>", -1 when refused over the limit),
// one_png_read_ms (one read of the PNG alone, the floor of the road), the number of targets the owner served and their
// bytes; the label names the targets served and the representations kept. Starts its own Xvfb when DISPLAY is not set.
// VELMO_BENCH_PNG_MS sets the owner's cost of one PNG (default 1000 ms), VELMO_CLIPBOARD_OWNER the owner program. Run a
// Release build.
#include "BenchServices.h"
#include "capture/ClipboardMonitor.h"
#include "platform/FrontApplication.h"
#include "platform/QtScheduler.h"
#include "platform/SessionMonitor.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Targets.h"
#include "store/HistoryStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

using namespace velmo;

namespace {

QString ownerProgram()
{
    if (qEnvironmentVariableIsSet("VELMO_CLIPBOARD_OWNER"))
        return qEnvironmentVariable("VELMO_CLIPBOARD_OWNER");
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../tests/platform/x11/clipboard_test_owner"));
}

// A photograph-like picture: soft gradients, shapes and grain of the given strength. With little grain PNG holds
// it in a few MiB; with strong grain and an alpha channel (browsers hand their toolkit pictures with one) its PNG
// is over the 16 MiB capture limit, as a detailed photo's is.
QImage photoLike(int grainStrength, bool alpha)
{
    QImage image(3000, 2000, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 3000, 2000);
    sky.setColorAt(0, QColor(40, 90, 160));
    sky.setColorAt(1, QColor(230, 180, 120));
    painter.fillRect(image.rect(), sky);
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < 300; ++i) {
        painter.setBrush(QColor::fromHsv(int(random->bounded(360)), 120, 200, 120));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(int(random->bounded(3000)), int(random->bounded(2000))), int(random->bounded(200)),
            int(random->bounded(200)));
    }
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(random->bounded(2 * grainStrength + 1)) - grainStrength;
            line[x] = qRgba(std::clamp(qRed(line[x]) + grain, 0, 255), std::clamp(qGreen(line[x]) + grain, 0, 255),
                std::clamp(qBlue(line[x]) + grain, 0, 255), 255);
        }
    }
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

struct BrowserCopy {
    QTemporaryDir folder;
    QStringList ownerArguments; // targets and files, as the owner takes them
    qint64 pngBytes = 0;
};

// The targets a browser offers for a copied picture, each with the bytes it would serve: a photo whose PNG
// fits the capture limit, or (`large`) one whose PNG does not.
BrowserCopy& browserCopy(bool large)
{
    static std::map<bool, BrowserCopy> copies;
    if (copies.count(large))
        return copies[large];
    BrowserCopy& made = copies[large];
    {
        const QImage picture = large ? photoLike(110, true) : photoLike(3, false);
        const QByteArray png = encoded(picture, "PNG");
        const QByteArray jpeg = encoded(picture, "JPEG");
        const QByteArray bmp = encoded(picture, "BMP");
        const QByteArray tiff = encoded(picture, "TIFF");
        const QByteArray ico = encoded(picture.scaled(256, 171), "ICO");
        const QByteArray html = "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"><img "
                                "src=\"https://pictures.example.org/landscape-3000x2000.png\" alt=\"\">";
        const QList<std::pair<QByteArray, QByteArray>> targets {
            { "text/html", html },
            { "text/_moz_htmlinfo", "0,0" },
            { "text/_moz_htmlcontext", "" },
            { "application/x-moz-nativeimage", png },
            { "image/png", png },
            { "image/jpeg", jpeg },
            { "image/bmp", bmp },
            { "image/x-bmp", bmp },
            { "image/x-MS-bmp", bmp },
            { "image/x-icon", ico },
            { "image/x-ico", ico },
            { "image/x-win-bitmap", ico },
            { "image/vnd.microsoft.icon", ico },
            { "application/ico", ico },
            { "image/ico", ico },
            { "image/icon", ico },
            { "text/ico", ico },
            { "image/tiff", tiff },
        };
        int n = 0;
        for (const auto& [target, bytes] : targets) {
            const QString path = made.folder.filePath(QStringLiteral("target-%1").arg(n++));
            QFile out(path);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            made.ownerArguments << QString::fromLatin1(target) << path;
        }
        made.pngBytes = png.size();
    }
    return made;
}

// The owner's cost per MiB served: one encoding of the PNG takes VELMO_BENCH_PNG_MS (default 1000 ms, as a
// browser's under load), every other target in proportion to its size.
double msPerMiB(const BrowserCopy& copy)
{
    const QByteArray set = qgetenv("VELMO_BENCH_PNG_MS");
    const double pngMs = set.isEmpty() ? 1000.0 : set.toDouble();
    return pngMs / (double(copy.pngBytes) / (1 << 20));
}

// Starts the owner with the given targets; false when it does not take the selection.
bool startOwner(QProcess& owner, const QString& log, double costPerMiB, const QStringList& targets)
{
    QFile::remove(log);
    owner.start(
        ownerProgram(), QStringList { QStringLiteral("slow-offer"), log, QString::number(costPerMiB) } + targets);
    return owner.waitForReadyRead(10000) && owner.readLine().trimmed() == "ready";
}

QStringList requestedTargets(const QString& log)
{
    QFile in(log);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

qint64 servedBytes(const BrowserCopy& copy, const QStringList& requested)
{
    const QStringList& args = copy.ownerArguments;
    qint64 total = 0;
    for (const QString& target : requested) {
        const qsizetype at = args.indexOf(target);
        if (at >= 0 && at % 2 == 0)
            total += QFileInfo(args[at + 1]).size();
    }
    return total;
}

void CopyPictureToItem(benchmark::State& state)
{
    BrowserCopy& copy = browserCopy(state.range(0) != 0);
    QtScheduler scheduler;
    bench::NoFrontApplication front;
    bench::QuietSession session;
    bench::OpenCaptureGate gate;
    auto board = X11Pasteboard::create();
    if (!board) {
        state.SkipWithError(qPrintable(board.error()));
        return;
    }
    ClipboardMonitor monitor(**board, scheduler, front, session, gate);
    QTemporaryDir folder;
    auto store
        = HistoryStore::open(folder.filePath(QStringLiteral("history.sqlite")), StorePolicy(2000, qint64(1) << 34, 30))
              .takeResult();
    if (!store) {
        state.SkipWithError("the history did not open");
        return;
    }
    std::optional<ClipboardPayload> delivered;
    QObject::connect(&monitor, &ClipboardMonitor::captured, &monitor,
        [&](const ClipboardPayload& payload, const QString&, const QString&) { delivered = payload; });
    monitor.setEnabled(true);
    const QString log = folder.filePath(QStringLiteral("requests.log"));

    std::vector<double> total, reads, stores, floors, thumbnails;
    QStringList requested;
    QStringList kept;
    for (auto _ : state) {
        // The floor: one read of the PNG alone from the same owner.
        {
            QProcess owner;
            const QString png = copy.ownerArguments[copy.ownerArguments.indexOf(QStringLiteral("image/png")) + 1];
            QElapsedTimer clock;
            clock.start();
            if (!startOwner(owner, log, msPerMiB(copy), { QStringLiteral("image/png"), png })) {
                state.SkipWithError("the owner did not start");
                return;
            }
            clock.restart();
            const auto bytes = (*board)->open()->data(0, QStringLiteral("public.png"));
            floors.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (!bytes || bytes->size() != copy.pngBytes) {
                state.SkipWithError("the PNG was not read whole");
                return;
            }
            owner.kill();
            owner.waitForFinished();
        }
        // Let the monitor take the floor's copy as seen before the browser's copy lands.
        bench::waitUntil([] { return false; }, 300);
        delivered.reset();
        QProcess owner;
        QElapsedTimer clock;
        // The owner loads every encoding before it takes the selection: the clock starts when the program learns
        // of the new owner.
        const auto started = QObject::connect(board->get(), &Pasteboard::changeCountChanged, &monitor, [&] {
            if (!clock.isValid())
                clock.start();
        });
        if (!startOwner(owner, log, msPerMiB(copy), copy.ownerArguments)) {
            state.SkipWithError("the owner did not start");
            return;
        }
        if (!bench::waitUntil([&] { return delivered.has_value(); }, 60000)) {
            state.SkipWithError("the copy was not delivered");
            return;
        }
        QObject::disconnect(started);
        const double readMs = double(clock.nsecsElapsed()) / 1e6;
        QElapsedTimer storeClock;
        storeClock.start();
        const auto id = (*store)
                            ->insert(*delivered, QStringLiteral("Browser"), QStringLiteral("firefox"),
                                QDateTime::currentDateTimeUtc())
                            .result();
        if (!id) {
            state.SkipWithError("the insert failed");
            return;
        }
        stores.push_back(double(storeClock.nsecsElapsed()) / 1e6);
        reads.push_back(readMs);
        total.push_back(double(clock.nsecsElapsed()) / 1e6);
        requested = requestedTargets(log);
        kept.clear();
        for (const Representation& rep : delivered->items().value(0))
            kept << QStringLiteral("%1 (%2 MiB)").arg(rep.type).arg(double(rep.data.size()) / (1 << 20), 0, 'f', 2);
        // The thumbnail's share of the insert: made again from the stored payload (decode, scale, encode, write).
        QElapsedTimer thumbnailClock;
        thumbnailClock.start();
        (*store)->refreshThumbnail(*id).waitForFinished();
        thumbnails.push_back(double(thumbnailClock.nsecsElapsed()) / 1e6);
        owner.kill();
        owner.waitForFinished();
        // The next round's copy must be new content, or the store only refreshes the row: start afresh.
        (*store)->eraseHistory().waitForFinished();
    }
    // Each target the copy asked for, read alone from a fresh owner (refused over the capture limit, as the copy
    // does): where the read time goes.
    {
        QProcess owner;
        if (!startOwner(owner, log, msPerMiB(copy), copy.ownerArguments)) {
            state.SkipWithError("the owner did not start");
            return;
        }
        for (const QString& target : requested) {
            QElapsedTimer clock;
            clock.start();
            auto contents = (*board)->open();
            const auto got = contents->dataWithin(0, X11Targets::typeForTarget(target.toLatin1()), 16'777'216);
            state.counters["read_ms " + target.toStdString()] = double(clock.nsecsElapsed()) / 1e6;
            state.counters["MiB " + target.toStdString()] = got.bytes ? double(got.bytes->size()) / (1 << 20) : -1;
        }
        owner.kill();
        owner.waitForFinished();
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["copy_to_item_ms"] = median(total);
    state.counters["read_ms"] = median(reads);
    state.counters["store_ms"] = median(stores);
    state.counters["thumbnail_ms"] = median(thumbnails);
    state.counters["one_png_read_ms"] = median(floors);
    state.counters["targets_served"] = double(requested.size());
    state.counters["served_MiB"] = double(servedBytes(copy, requested)) / (1024.0 * 1024.0);
    state.counters["png_MiB"] = double(copy.pngBytes) / (1024.0 * 1024.0);
    state.SetLabel(
        ("served: " + requested.join(QLatin1Char(' ')) + "; kept: " + kept.join(QStringLiteral(", "))).toStdString());
}
BENCHMARK(CopyPictureToItem)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QProcess xvfb;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        xvfb.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                QStringLiteral("-noreset") });
        if (!xvfb.waitForReadyRead(10000))
            qFatal("Xvfb did not start");
        qputenv("DISPLAY", ":" + xvfb.readLine().trimmed());
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xvfb.terminate();
    xvfb.waitForFinished();
    return 0;
}
