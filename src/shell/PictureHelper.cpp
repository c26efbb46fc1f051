/*
 * Gets pictures of videos, files and PDFs from a separate helper program, one process per request,
 * so that a crash or runaway decoder does not take this process with it. ask() queues a request
 * and returns its future, startNext() starts processes up to the parallel limit, and start() wires
 * one process to its answer. Each request is answered once, with bytes or with nothing, and its
 * place is freed separately, when the process is gone.
 */
#include "shell/PictureHelper.h"

#include "images/ImageDecoding.h"
#include "platform/ChildProcessLimits.h"
#include "shell/MediaModule.h"
#include "store/HistoryStore.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <utility>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcPictureHelper, "app.velmo.shell.pictures")

    using PictureBytes = std::optional<QByteArray>;

    QFuture<PictureBytes> noPicture() { return QtFuture::makeReadyFuture(PictureBytes()); }

    QProcessEnvironment pictureHelperEnvironment()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // No display: the helper draws into memory and talks to no window system.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The rest of the environment is inherited; without these two names the helper is not
        // pointed at the user's display.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Each thread's own malloc arena reserves 64 MB of address space; two keep the decoders within the limit.
        environment.insert(QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("2"));
        return environment;
    }
} // namespace

PictureHelper::PictureHelper(QString program, QObject* parent)
    : PictureHelper(std::move(program), Limits(), parent)
{
}

PictureHelper::PictureHelper(QString program, Limits limits, QObject* parent)
    : QObject(parent)
    , m_program(std::move(program))
    , m_limits(limits)
{
}

PictureHelper::~PictureHelper() { shutDown(); }

void PictureHelper::shutDown()
{
    // Set first, because finishing a future can run a continuation that calls ask() again; that
    // call then gets an empty answer at once.
    m_stopped = true;
    std::deque<Request> waiting;
    // The queue is emptied before the answers go out, so such code finds nothing half processed.
    waiting.swap(m_queue);
    for (Request& request : waiting) {
        request.answer->addResult(std::nullopt);
        request.answer->finish();
    }
    // Every helper still running is killed, not waited for: a killed process is reaped at once, and the short
    // wait only collects it.
    const auto running = std::exchange(m_answers, {});
    for (auto it = running.begin(); it != running.end(); ++it) {
        // Disconnected first, so that the kill does not run the finished() handler, which would
        // release the place and start more work.
        QObject::disconnect(it.key(), nullptr, nullptr, nullptr);
        it.key()->kill();
    }
    // A second loop, so that all the processes are dying before the first wait, which lasts at
    // most 250 ms each.
    for (auto it = running.begin(); it != running.end(); ++it) {
        it.key()->waitForFinished(250);
        // Does nothing if the request was answered before. It must come before the delete, because
        // it stops a timer that the process owns.
        it.value()(std::nullopt);
        delete it.key();
    }
    m_running = 0;
}

QString PictureHelper::defaultProgram(const QString& programFolder)
{
    // Beside the program in the build tree, beside the modules once installed.
    const QStringList places = MediaModule::defaultPaths(programFolder, "velmo-picture-helper");
    for (const QString& place : places)
        if (QFileInfo(place).isExecutable())
            return place;
    // With no executable found, the first place is returned anyway; starting it then fails and the
    // requests are answered empty.
    return places.first();
}

QFuture<std::optional<QByteArray>> PictureHelper::firstFrame(const QString& path, int maxSide)
{
    return ask(QStringLiteral("video"), path, maxSide);
}

QFuture<std::optional<QByteArray>> PictureHelper::pictureThumbnail(const QString& path)
{
    return ask(QStringLiteral("thumbnail"), path, HistoryStore::thumbnailShortSide);
}

QFuture<std::optional<QImage>> PictureHelper::firstPage(const QString& path, int pixelSide)
{
    // A document over the cap is never handed to the helper (which refuses it too).
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0 || info.size() > m_limits.inputBytes)
        return QtFuture::makeReadyFuture(std::optional<QImage>());
    // Runs in whichever thread finishes the helper's answer, or right here if it is already
    // finished. No bytes become no image.
    return ask(QStringLiteral("pdf"), path, pixelSide)
        .then(QtFuture::Launch::Sync, [pixelSide](const PictureBytes& png) -> std::optional<QImage> {
            if (!png)
                return std::nullopt;
            return ImageDecoding::decode(*png, pixelSide);
        });
}

QFuture<std::optional<QByteArray>> PictureHelper::ask(const QString& mode, const QString& path, int side)
{
    if (m_stopped || path.isEmpty() || side < 1)
        return noPicture();
    Request request { mode, path, side, std::make_shared<QPromise<PictureBytes>>() };
    request.answer->start();
    // Taken before the request is moved into the queue, and before startNext() can answer it.
    QFuture<PictureBytes> future = request.answer->future();
    m_queue.push_back(std::move(request));
    startNext();
    return future;
}

void PictureHelper::startNext()
{
    // With a limit of 2 and five requests, two start and three wait until release() calls this
    // again. The request leaves the queue before start(), so a nested call does not take it twice.
    while (m_running < m_limits.parallel && !m_queue.empty()) {
        Request next = std::move(m_queue.front());
        m_queue.pop_front();
        start(std::move(next));
    }
}

void PictureHelper::start(Request request)
{
    ++m_running;
    auto* process = new QProcess(this);
    auto* timer = new QTimer(process);
    auto output = std::make_shared<QByteArray>();
    // Shared by all copies of the closure below, so that the first of result, timeout, output cap
    // or shutdown wins and the promise is finished once.
    auto answered = std::make_shared<bool>(false);
    const auto answer = [request, answered, timer](PictureBytes png) {
        if (*answered)
            return;
        *answered = true;
        timer->stop();
        request.answer->addResult(std::move(png));
        request.answer->finish();
    };
    // The process is gone (ended, killed or never started): its place goes to the next request.
    m_answers.insert(process, answer);
    // Disconnecting keeps a later signal from lowering m_running a second time. deleteLater() is
    // needed because this runs inside a signal of the process itself.
    const auto release = [this, process]() {
        m_answers.remove(process);
        QObject::disconnect(process, nullptr, this, nullptr);
        process->deleteLater();
        --m_running;
        startNext();
    };

    process->setProgram(m_program);
    // The helper receives mode, side and path in this order, for example: pdf 512
    // /home/a/file.pdf.
    process->setArguments({ request.mode, QString::number(request.side), request.path });
    process->setProcessEnvironment(pictureHelperEnvironment());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    ChildProcessLimits limits;
    limits.addressSpaceBytes = m_limits.memoryBytes;
    limits.cpuSeconds = m_limits.cpuSeconds;
    // forParent() runs here in the parent; apply() runs in the child between fork and exec, where
    // little more than plain system calls is allowed.
    process->setChildProcessModifier([limits = ChildProcessLimits::forParent(limits)]() { limits.apply(); });

    connect(process, &QProcess::readyReadStandardOutput, this, [this, process, output, answer]() {
        output->append(process->readAllStandardOutput());
        if (output->size() > m_limits.outputBytes) {
            qCWarning(lcPictureHelper) << "a picture helper answered more than it may; it was ended";
            // Answering before the kill lets the caller go on at once and makes the later answer
            // from finished() a no-op. The place stays taken until the process has ended.
            answer(std::nullopt);
            process->kill();
        }
    });
    connect(process, &QProcess::finished, this,
        [process, output, answer, release](int exitCode, QProcess::ExitStatus status) {
            // Collects what arrived after the last readyRead signal.
            output->append(process->readAllStandardOutput());
            // Output counts only with a normal exit and code 0, so a partial picture from a failed
            // helper is dropped.
            if (status == QProcess::NormalExit && exitCode == 0 && !output->isEmpty())
                answer(*output);
            else
                answer(std::nullopt);
            // The kills for time and for output size also arrive as CrashExit, so this line can
            // follow their own messages.
            if (status == QProcess::CrashExit)
                qCInfo(lcPictureHelper) << "a picture helper was ended by a signal (a limit it reached, or a fault)";
            release();
        });
    connect(process, &QProcess::errorOccurred, this, [answer, release](QProcess::ProcessError error) {
        // A process that failed to start sends no finished(), so this is the one error that must
        // answer and release here.
        if (error != QProcess::FailedToStart)
            return; // a crash or a kill ends in finished()
        qCWarning(lcPictureHelper) << "the picture helper cannot be started";
        answer(std::nullopt);
        release();
    });
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [process, answer]() {
        qCInfo(lcPictureHelper) << "a picture helper overran its time and was ended";
        answer(std::nullopt);
        process->kill();
    });
    // Started before the process, so that even an immediate failure to start finds a running timer
    // to stop.
    timer->start(m_limits.timeout);
    process->start(QIODevice::ReadOnly);
}

} // namespace velmo
