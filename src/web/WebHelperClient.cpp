/*
 * Starts the web helper process on demand, talks to it over a socket pair and turns its messages
 * into snapshot answers and live page events. A request first makes sure a helper runs, then takes
 * an id, and messages whose id is no longer wanted are dropped. The start count names the current
 * helper, so that postponed work about an earlier one does nothing. An idle helper is stopped; one
 * that overruns a time limit or the memory limit is killed, and what it still owed is answered as
 * failed.
 */
#include "web/WebHelperClient.h"

#include "platform/ChildProcessLimits.h"
#include "platform/FutureReply.h"
#include "platform/PictureCheck.h"
#include "platform/ProcessTree.h"
#include "web/AddressGuard.h"
#include "web/AddressPolicy.h"
#include "web/HostVetting.h"
#include "web/SocketLine.h"
#include "web/SystemHostResolver.h"
#include "web/WebHelperChannel.h"
#include "web/WebNavigationPolicy.h"

#include <QBuffer>
#include <QCborValue>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QSize>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcWebHelper, "app.velmo.web")

namespace velmo {

namespace {

    // A JPEG of at most 720 by 4096 pixels, read from its header and passing the picture check (the helper draws
    // pages from anywhere and is not trusted with the decoder's bounds); anything else is a helper misbehaving.
    bool webHelperPictureLooksRight(const QByteArray& data)
    {
        if (!PictureCheck::admits(data))
            return false;
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        // Read from the header without decoding the pixels; an unreadable header gives a size of
        // -1 by -1, which fails the tests below.
        const QSize size = reader.size();
        return reader.canRead() && size.width() > 0 && size.width() <= 720 && size.height() > 0
            && size.height() <= 4096;
    }

    // Freed on a later turn; a child of the client meanwhile, so that a client ended first takes it along.
    void webHelperEndLater(QObject* object, QObject* client)
    {
        object->setParent(client);
        object->deleteLater();
    }

} // namespace

WebHelperClient::WebHelperClient(QStringList helperPaths, std::shared_ptr<const AddressPolicy> policy,
    std::shared_ptr<HostResolver> resolver, QObject* parent)
    : QObject(parent)
    , m_paths(std::move(helperPaths))
    , m_policy(std::move(policy))
    , m_vetting(std::make_shared<const HostVetting>(
          resolver ? std::move(resolver) : std::make_shared<SystemHostResolver>(), m_policy))
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleMs);
    // A snapshot or live page still in progress starts the wait again instead of ending the helper
    // under it.
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (!m_snapshotDone && m_livePages.isEmpty())
            stopHelper();
        else
            touch();
    });
    connect(&m_memoryWatch, &QTimer::timeout, this, &WebHelperClient::checkMemory);
}

WebHelperClient::~WebHelperClient()
{
    // Dropping the promise unfinished ends its future as cancelled. The stop then waits for the
    // process, since no later turn of the event loop can be counted on here.
    m_snapshotDone = {};
    stopHelper(true);
}

// The order matters: ensureRunning() takes the first path that is executable, so a helper beside
// the program wins over one in the helper folder.
QStringList WebHelperClient::defaultPaths(const QString& programFolder)
{
    return { programFolder + QLatin1Char('/') + QLatin1String(helperFileName),
        programFolder + QStringLiteral("/" VELMO_WEB_HELPER_DIR "/") + QLatin1String(helperFileName) };
}

bool WebHelperClient::running() const { return m_process && m_process->state() != QProcess::NotRunning; }

qint64 WebHelperClient::helperPid() const { return running() ? m_process->processId() : 0; }

void WebHelperClient::touch() { m_idle.start(); }

bool WebHelperClient::ensureRunning()
{
    // A process still starting counts as running, so requests made close together share one
    // helper.
    if (running() && m_channel && !m_channel->isBroken())
        return true;
    stopHelper();
    QString program;
    for (const QString& path : std::as_const(m_paths)) {
        if (QFileInfo(path).isExecutable()) {
            program = path;
            break;
        }
    }
    if (program.isEmpty()) {
        qCWarning(lcWebHelper) << "the web helper is not installed";
        return false;
    }
    int pair[2];
    // Both ends close on exec, so other children do not inherit them and hold the line open after
    // one side has gone.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    const int theirs = pair[1];
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(program);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardInputFile(QProcess::nullDevice());
    // The helper's end of the line becomes its descriptor 3; nothing else of the program is passed on.
    ChildProcessLimits limits;
    limits.cpuSeconds = m_limits.cpuSeconds;
    // Runs in the child before the helper's program is loaded. dup2 gives descriptor 3 without the
    // close-on-exec flag, but does nothing when the end already is 3; clearing the flag covers
    // that case. The limits are prepared in the parent, ahead of the fork.
    m_process->setChildProcessModifier([theirs, limits = ChildProcessLimits::forParent(limits)] {
        ::dup2(theirs, 3);
        ::fcntl(3, F_SETFD, 0);
        limits.apply();
    });
    // Each sign of the helper's end names the helper it is about: a late one must not end its successor.
    const int generation = m_starts + 1;
    // The signals come from the process, the channel or the line, which helperGone() puts away, so
    // the work waits for a later turn. If helper 4 ends and helper 5 has started by then, 4 no
    // longer equals the start count and nothing happens.
    const auto gone = [this, generation] {
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_starts)
                helperGone();
        });
    };
    connect(m_process.get(), &QProcess::finished, this, gone);
    // A helper that fails to start emits no finished(), so the error has to report it. A crash may
    // report both ways; the second call finds nothing left to end.
    connect(m_process.get(), &QProcess::errorOccurred, this, [gone](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart || error == QProcess::Crashed)
            gone();
    });
    // Once the child has its own copy, the helper's end is closed here; kept open, it would hide
    // the helper's exit from the line.
    m_process->start();
    ::close(theirs);
    m_line = std::make_unique<SocketLine>(pair[0]);
    m_channel = std::make_unique<WebHelperChannel>(*m_line);
    connect(m_channel.get(), &WebHelperChannel::received, this, &WebHelperClient::handle);
    connect(m_channel.get(), &WebHelperChannel::broken, this, [gone] {
        qCWarning(lcWebHelper) << "the web helper sent something malformed; stopping it";
        gone();
    });
    connect(m_line.get(), &SocketLine::disconnected, this, gone);
    ++m_starts;
    m_replaceWhenFree = false;
    m_memoryWatch.start(m_limits.memoryCheck);
    touch();
    return true;
}

void WebHelperClient::send(const QCborMap& message)
{
    if (m_channel)
        m_channel->send(message);
}

// Holds one snapshot at a time: a second call before the first is answered would replace its
// promise.
QFuture<SnapshotRenderer::Picture> WebHelperClient::render(const QUrl& url)
{
    if (!ensureRunning())
        return QtFuture::makeReadyFuture(Picture());
    m_snapshotId = m_nextId++;
    m_snapshotDone = std::make_shared<QPromise<Picture>>();
    m_snapshotDone->start();
    const QFuture<Picture> answer = m_snapshotDone->future();
    // The helper need not be ready yet: the request waits in the line until it reads.
    send(QCborMap { { QStringLiteral("op"), QStringLiteral("snapshot") }, { QStringLiteral("id"), m_snapshotId },
        { QStringLiteral("url"), url.toString(QUrl::FullyEncoded) } });
    touch();
    return answer;
}

// Dropping the last hold on the unfinished promise ends the answer as cancelled.
void WebHelperClient::abandon()
{
    if (!m_snapshotDone)
        return;
    m_snapshotDone = {};
    // This counts when live pages keep the helper running; without them it is killed straight
    // after.
    send(QCborMap { { QStringLiteral("op"), QStringLiteral("abandon") }, { QStringLiteral("id"), m_snapshotId } });
    // The page outlived its time: the helper may be stuck in it.
    replaceHelper();
}

void WebHelperClient::replaceHelper()
{
    // Live pages share the helper with the snapshot, so it stays until stopLive() removes the last
    // of them.
    if (!m_livePages.isEmpty()) {
        m_replaceWhenFree = true;
        return;
    }
    if (!m_process)
        return;
    qCInfo(lcWebHelper) << "a request to the web helper outlived its limit; the helper is replaced";
    // The processes the helper started are killed with it, as ending the helper alone could leave
    // them running.
    ProcessTree::killAll(ProcessTree::members(m_process->processId()));
    helperGone(); // a snapshot asked meanwhile answers with none at once
}

void WebHelperClient::checkMemory()
{
    if (!running()) {
        m_memoryWatch.stop();
        return;
    }
    // Measured over the helper and its child processes together. Unlike a time overrun, this does
    // not wait for live pages: they end with liveFail.
    const QList<qint64> members = ProcessTree::members(m_process->processId());
    if (ProcessTree::residentBytes(members) <= m_limits.residentBytes)
        return;
    qCWarning(lcWebHelper) << "the web helper held more memory than it may; it was ended";
    ProcessTree::killAll(members);
    helperGone();
}

void WebHelperClient::liveOverran(qint64 id, int generation)
{
    // A page that was stopped, has already shown something or belonged to an earlier helper is
    // left alone.
    if (generation != m_starts || !m_livePages.value(id, false))
        return;
    // Removed first, so that replaceHelper() does not count this page among those that keep the
    // helper, and helperGone() does not report its failure a second time.
    stopLive(id);
    Q_EMIT liveEvent(id, QCborMap { { QStringLiteral("op"), QStringLiteral("liveFail") } });
    replaceHelper();
}

qint64 WebHelperClient::startLive(const QUrl& url, QSize size, qint64 hostWindow)
{
    // Snapshots and live pages draw on the same counter, so an id names one request across both.
    const qint64 id = m_nextId++;
    if (!ensureRunning()) {
        // Sent on a later turn, when the caller already has the id the event carries.
        QTimer::singleShot(0, this, [this, id] {
            Q_EMIT liveEvent(id, QCborMap { { QStringLiteral("op"), QStringLiteral("liveUnavailable") } });
        });
        return id;
    }
    // The value says whether the page is still loading; handle() sets it to false and
    // liveOverran() reads it.
    m_livePages.insert(id, true);
    // A page that shows nothing of itself within its limit has failed.
    QTimer::singleShot(m_limits.liveLoad, this, [this, id, generation = m_starts] { liveOverran(id, generation); });
    send(QCborMap { { QStringLiteral("op"), QStringLiteral("live") }, { QStringLiteral("id"), id },
        { QStringLiteral("url"), url.toString(QUrl::FullyEncoded) }, { QStringLiteral("w"), size.width() },
        { QStringLiteral("h"), size.height() }, { QStringLiteral("host"), hostWindow } });
    touch();
    return id;
}

void WebHelperClient::resizeLive(qint64 id, QSize size)
{
    if (!m_livePages.contains(id))
        return;
    send(QCborMap { { QStringLiteral("op"), QStringLiteral("liveResize") }, { QStringLiteral("id"), id },
        { QStringLiteral("w"), size.width() }, { QStringLiteral("h"), size.height() } });
}

void WebHelperClient::stopLive(qint64 id)
{
    // An id that is unknown or already stopped sends nothing, so stopping twice does no harm.
    if (!m_livePages.remove(id))
        return;
    send(QCborMap { { QStringLiteral("op"), QStringLiteral("liveStop") }, { QStringLiteral("id"), id } });
    touch();
    // The last page has gone, so a replacement put off for its sake happens now.
    if (m_replaceWhenFree && m_livePages.isEmpty())
        replaceHelper();
}

void WebHelperClient::handle(const QCborMap& message)
{
    // Each message, whatever it says, puts off the idle stop.
    touch();
    const QString op = message.value(QStringLiteral("op")).toString();
    const qint64 id = message.value(QStringLiteral("id")).toInteger(-1);
    if (op == QLatin1String("ready"))
        return;
    if (op == QLatin1String("snapshot")) {
        if (id != m_snapshotId || !m_snapshotDone)
            return; // an abandoned page
        std::optional<QByteArray> picture;
        // A reply without picture bytes is a valid answer: the page gave none, and the helper
        // stays.
        const QCborValue jpeg = message.value(QStringLiteral("jpeg"));
        if (jpeg.isByteArray()) {
            const QByteArray data = jpeg.toByteArray();
            if (data.size() > maxPicture || !webHelperPictureLooksRight(data)) {
                qCWarning(lcWebHelper) << "the web helper sent a picture that is no snapshot; stopping it";
                // The channel is still inside its reading loop, so the stop waits a turn. The
                // promise is kept until then, and helperGone() answers it with no picture.
                const int generation = m_starts;
                QTimer::singleShot(0, this, [this, generation] {
                    if (generation == m_starts)
                        helperGone();
                });
                return;
            }
            picture = data;
        }
        // Cleared before the answer goes out, so that a snapshot asked for in response does not
        // meet the finished promise.
        const auto done = std::exchange(m_snapshotDone, {});
        done->addResult(std::move(picture));
        done->finish();
        return;
    }
    if (op.startsWith(QLatin1String("live")) || op == QLatin1String("linkOut")) {
        // Events still on their way when a page was stopped end here.
        if (!m_livePages.contains(id))
            return;
        // Anything of the page shown, or its end, ends its loading.
        if (op != QLatin1String("liveProgress") && op != QLatin1String("liveEditing"))
            m_livePages.insert(id, false);
        if (op == QLatin1String("linkOut")) {
            // A link waits for its host to be checked; other events of the page go out at once and
            // may overtake it.
            m_linksOut.emplace_back(id, message);
            checkNextLink();
            return;
        }
        Q_EMIT liveEvent(id, message);
        return;
    }
}

// Checks one link at a time, in arrival order. A link the policy refuses is dropped without an
// event and the loop takes the next; one that needs a lookup ends the loop, and its answer calls
// this method again.
void WebHelperClient::checkNextLink()
{
    while (!m_checkingLink && !m_linksOut.empty()) {
        auto [id, message] = std::move(m_linksOut.front());
        m_linksOut.pop_front();
        const QUrl url(message.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
        const QString host = AddressGuard::hostOf(url);
        if (host.isEmpty() || !WebNavigationPolicy::opensInBrowser(*m_policy, url))
            continue;
        m_checkingLink = true;
        // The lookup can block, so it runs on a pool thread. It holds its own share of the vetting
        // object, which therefore outlives a client destroyed meanwhile.
        whenReady(QtConcurrent::run(
                      [vetting = m_vetting, host] { return vetting->resolvesToPublicAddresses(host, linkCheckLimit); }),
            this, [this, id, message](bool admitted) {
                m_checkingLink = false;
                // The page may have ended during the lookup, and then its link is dropped too.
                if (admitted && m_livePages.contains(id))
                    Q_EMIT liveEvent(id, message);
                checkNextLink();
            });
    }
}

// The common end for a helper that quit, broke the line, misbehaved or was killed: it is put away
// first, then whoever still waits is told.
void WebHelperClient::helperGone()
{
    stopHelper();
    if (const auto done = std::exchange(m_snapshotDone, {})) {
        done->addResult(std::nullopt);
        done->finish();
    }
    // The list is copied and emptied before the signals, so a receiver may start a new page at
    // once without it being failed along with the old ones.
    const auto pages = m_livePages.keys();
    m_livePages.clear();
    for (qint64 id : pages)
        Q_EMIT liveEvent(id, QCborMap { { QStringLiteral("op"), QStringLiteral("liveFail") } });
}

// Puts away channel, line and process without answering anyone; helperGone() does that. Parts that
// are already gone are skipped, so calling it again is harmless.
void WebHelperClient::stopHelper(bool wait)
{
    m_idle.stop();
    m_memoryWatch.stop();
    m_replaceWhenFree = false;
    // The helper may be stopped from inside one of its own events (a receiver of liveEvent that stops its page,
    // a snapshot's continuation): the channel may be reading and the line sending its readyRead, so both are
    // closed now and freed on a later turn.
    if (m_channel) {
        // Signals already cut off cannot report the end of a helper that is being stopped on
        // purpose. The channel is queued for deletion ahead of the line it refers to.
        m_channel->disconnect(this);
        webHelperEndLater(m_channel.release(), this);
    }
    if (m_line) {
        m_line->disconnect(this);
        m_line->close();
        webHelperEndLater(m_line.release(), this);
    }
    if (m_process) {
        m_process->disconnect(this);
        if (m_process->state() == QProcess::NotRunning) {
            webHelperEndLater(m_process.release(), this);
        } else if (wait) {
            // Used by the destructor: the helper gets up to a second to quit, then is killed and
            // given up to another second to be gone.
            m_process->terminate();
            if (!m_process->waitForFinished(1000)) {
                m_process->kill();
                m_process->waitForFinished(1000);
            }
            m_process.reset();
        } else {
            // Its line is closed, so it quits by itself; a helper that hangs is killed two seconds later.
            QProcess* leaving = m_process.release();
            leaving->setParent(this); // a helper still leaving when the client goes is killed with it
            connect(leaving, &QProcess::finished, leaving, &QObject::deleteLater);
            leaving->terminate();
            // The timer is tied to the process object, so if that has finished and been deleted
            // within two seconds, the kill does not run.
            QTimer::singleShot(2000, leaving, [leaving] { leaving->kill(); });
        }
    }
}

} // namespace velmo
