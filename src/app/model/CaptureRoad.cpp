#include "app/model/CaptureRoad.h"

#include "app/model/HistoryList.h"
#include "app/model/MessageLine.h"
#include "app/model/ModelBasis.h"
#include "app/model/StoreMaintenance.h"
#include "app/prefs/Preferences.h"
#include "app/services/FilePictures.h"
#include "app/services/ItemPictures.h"
#include "app/services/LinkMetaService.h"
#include "capture/ClipboardMonitor.h"
#include "platform/FutureReply.h"
#include "rules/SensitiveContent.h"
#include "store/HistoryStore.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QPromise>
#include <QTimer>
#include <algorithm>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcCaptureRoad, "app.velmo.app.capture")
} // namespace

// One capture handed to the store: counted while it lives, however its task ends.
struct CaptureRoad::PendingCapture {
    explicit PendingCapture(CaptureRoad* owner)
        : road(owner)
    {
        stored.start();
    }
    ~PendingCapture() { release(); }
    // Ends the count once and answers the caller whether the item was stored; every end of the store task
    // calls it, and the destructor catches any path missed.
    void release(bool wasStored = false)
    {
        if (released)
            return;
        released = true;
        if (road)
            road->endCapture();
        stored.addResult(wasStored);
        stored.finish();
    }
    PendingCapture(const PendingCapture&) = delete;
    PendingCapture& operator=(const PendingCapture&) = delete;
    QPointer<CaptureRoad> road;
    QPromise<bool> stored;
    bool released = false;
};

CaptureRoad::CaptureRoad(ModelBasis& basis, Services services, HistoryList& history, StoreMaintenance& maintenance,
    MessageLine& line, QObject* parent)
    : QObject(parent)
    , m_basis(basis)
    , m_prefs(services.prefs)
    , m_history(history)
    , m_maintenance(maintenance)
    , m_line(line)
    , m_scheduler(services.scheduler)
{
    m_monitor = std::make_unique<ClipboardMonitor>(
        services.board, services.scheduler, services.front, services.session, *this);
    connect(m_monitor.get(), &ClipboardMonitor::captured, this, &CaptureRoad::capture);
    connect(m_monitor.get(), &ClipboardMonitor::status, &m_line, &MessageLine::status);
    connect(m_monitor.get(), &ClipboardMonitor::notHandedOver, this, &CaptureRoad::notHandedOver);
}

CaptureRoad::~CaptureRoad() { m_scheduler.cancel(m_heldRetry); }

void CaptureRoad::shutdown()
{
    m_monitor->stop();
    m_scheduler.cancel(m_heldRetry);
    m_heldRetry = 0;
    storeHeldBeforeQuit();
}

void CaptureRoad::storeHeldBeforeQuit()
{
    if (m_held.empty())
        return;
    // The event loop has ended, so each copy is waited for here. A store call ends by itself (a locked file is
    // waited for a bounded time), so the bound is checked between copies; the first failure ends the try, as the
    // next copies would meet the same cause.
    HistoryStore* store = m_basis.store();
    const QDeadlineTimer deadline(lastTry);
    int stored = 0;
    while (store && !m_held.empty() && !deadline.hasExpired()) {
        const WaitingCapture& next = m_held.front();
        const StoreResult<QString> result
            = store->insert(next.payload, next.source, next.sourceID, next.copied, HistoryStore::CopyTime::afterNewest)
                  .result();
        if (!result) {
            qCWarning(lcCaptureRoad) << "a held copy could not be stored at quit:" << result.error().errorDescription();
            break;
        }
        m_heldBytes -= next.payload.byteCount();
        m_held.pop_front();
        ++stored;
    }
    if (stored > 0)
        qCInfo(lcCaptureRoad) << stored << "held copies were stored at quit";
    if (!m_held.empty())
        qCWarning(lcCaptureRoad) << m_held.size() << "copies held in memory could not be stored and are lost";
}

bool CaptureRoad::canCapture() const
{
    return m_basis.store() && !m_basis.isShutDown() && m_pendingCaptures < maxPendingCaptures;
}

void CaptureRoad::capture(const ClipboardPayload& payload, const QString& source, const QString& sourceID)
{
    if (!m_prefs.capture().storeSensitive()) {
        if (const auto reason = SensitiveContent::reason(payload.text())) {
            Q_EMIT skipped(QStringLiteral("Not saved \u00b7 looks like ") + SensitiveContent::label(*reason));
            return;
        }
    }
    const CaptureRules::Outcome outcome = m_prefs.capture().rules().apply(payload);
    if (outcome.isSkip()) {
        Q_EMIT skipped(QStringLiteral("Not saved \u00b7 ") + outcome.reason());
        return;
    }
    const ClipboardPayload& kept = outcome.payload();
    // The monitor takes its own write as seen, so the cleaned text is not captured a second time.
    if (!(kept == payload))
        m_monitor->write(kept, false, false);
    store(kept, source, sourceID, true);
}

std::shared_ptr<CaptureRoad::PendingCapture> CaptureRoad::beginCapture()
{
    ++m_pendingCaptures;
    return std::make_shared<PendingCapture>(this);
}

void CaptureRoad::endCapture()
{
    m_pendingCaptures = std::max(0, m_pendingCaptures - 1);
    // A copy held back while two were in flight is read at once rather than on a later poll.
    if (m_pendingCaptures < maxPendingCaptures && m_monitor && !m_basis.isShutDown()) {
        QTimer::singleShot(0, this, [this] {
            if (!m_basis.isShutDown())
                m_monitor->check();
        });
    }
}

QFuture<bool> CaptureRoad::store(
    const ClipboardPayload& payload, const QString& source, const QString& sourceID, bool announce)
{
    WaitingCapture capture { payload, source, sourceID, announce, beginCapture(), m_basis.historyNow() };
    QFuture<bool> stored = capture.token->stored.future();
    if (m_basis.isShutDown()) {
        capture.token->release();
        return stored;
    }
    if (!m_basis.store()) {
        m_waitingForStore.append(std::move(capture));
        return stored;
    }
    if (!m_held.empty()) {
        // Copies keep their order: a new one waits behind the held ones until the next try.
        hold(std::move(capture), std::nullopt);
        return stored;
    }
    insert(std::move(capture));
    return stored;
}

void CaptureRoad::storeOpened()
{
    for (WaitingCapture& waiting : std::exchange(m_waitingForStore, {}))
        insert(std::move(waiting));
    // A copy the monitor held back while the history was opening is read now.
    m_monitor->check();
}

void CaptureRoad::insert(WaitingCapture capture)
{
    // The call is made before the continuation takes the capture over.
    auto inserted = m_basis.store()->insert(
        capture.payload, capture.source, capture.sourceID, capture.copied, HistoryStore::CopyTime::afterNewest);
    whenReady(
        std::move(inserted), this, [this, capture = std::move(capture)](const StoreResult<QString>& result) mutable {
            if (!result && result.error().isPassing() && !m_basis.isShutDown()) {
                hold(std::move(capture), result.error());
                return;
            }
            if (!result) {
                m_maintenance.report(result.error());
                if (capture.token)
                    capture.token->release();
                if (capture.held)
                    heldCopyDone();
                return;
            }
            if (!capture.held || m_held.empty())
                m_line.setMessage(QString());
            QStringList boards = m_prefs.capture().rules().pinboards(capture.sourceID);
            pinNext(*result, std::move(boards), std::move(capture));
        });
}

// Auto-pin rules are given to the store as they stand: it pins only to pinboards that exist when the item
// arrives, so a rule naming a deleted pinboard changes nothing and one made since the last reload still works.
void CaptureRoad::pinNext(const QString& id, QStringList boardIDs, WaitingCapture capture)
{
    boardIDs.removeAll(QString());
    if (boardIDs.isEmpty()) {
        finishStore(id, capture);
        return;
    }
    const QString board = boardIDs.takeFirst();
    whenReady(m_basis.store()->pin({ id }, board, m_basis.now()), this,
        [this, id, boardIDs = std::move(boardIDs), capture = std::move(capture)](
            const StoreResult<void>& result) mutable {
            if (!result) {
                m_maintenance.report(result.error());
                if (capture.token)
                    capture.token->release();
                if (capture.held)
                    heldCopyDone();
                return;
            }
            pinNext(id, std::move(boardIDs), std::move(capture));
        });
}

void CaptureRoad::finishStore(const QString& id, const WaitingCapture& capture)
{
    m_history.refresh(false, false);
    if (capture.announce) {
        Q_EMIT mascotEvent(MascotState::captured);
        m_prefs.notices().playCaptureSound();
        Q_EMIT captured(capture.payload, capture.source, capture.sourceID);
    }
    if (m_linkMeta && !m_basis.isShutDown() && m_prefs.shelf().linkPreviews()
        && capture.payload.kind() == ClipKind::link)
        m_linkMeta->fetchLinkMeta(id, capture.payload.text());
    // A copied picture gets its thumbnail once it is stored, and files their picture: neither keeps the next copy
    // waiting.
    if (m_itemPictures && !m_basis.isShutDown() && capture.payload.kind() == ClipKind::image)
        m_itemPictures->makePicture(id, capture.payload);
    if (m_filePictures && !m_basis.isShutDown() && capture.payload.kind() == ClipKind::file) {
        const QList<QUrl> urls = capture.payload.fileURLs();
        if (!urls.isEmpty())
            m_filePictures->makeFilePicture(id, urls);
    }
    if (capture.token)
        capture.token->release(true);
    if (capture.held)
        heldCopyDone();
}

void CaptureRoad::hold(WaitingCapture capture, const std::optional<StoreError>& cause)
{
    // A held copy no longer counts as being stored: the monitor goes on reading new ones meanwhile.
    if (capture.token)
        std::exchange(capture.token, {})->release(false);
    capture.announce = false;
    const bool retried = capture.held;
    capture.held = true;
    m_heldBytes += capture.payload.byteCount();
    if (retried) {
        m_storingHeld = false;
        m_held.push_front(std::move(capture));
    } else {
        m_held.push_back(std::move(capture));
    }
    while (m_held.size() > 1 && (int(m_held.size()) > maxHeldCopies || m_heldBytes > maxHeldBytes)) {
        m_heldBytes -= m_held.front().payload.byteCount();
        m_held.pop_front();
        ++m_droppedHeld;
    }
    if (!cause) {
        if (!m_heldCause.isEmpty())
            m_line.setMessage(heldSentence());
        return;
    }
    if (cause->isNewHistory()) {
        // The damaged file went aside, or the history left its path, and a new history took its place: the copy
        // is stored there at once.
        m_maintenance.report(*cause);
        QTimer::singleShot(0, this, [this] { storeHeld(); });
        return;
    }
    m_heldCause = cause->errorDescription();
    m_line.report(heldSentence());
    if (!m_heldTold) {
        m_heldTold = true;
        Q_EMIT copiesHeld(m_heldCause);
    }
    m_scheduler.cancel(m_heldRetry);
    m_heldRetry = m_scheduler.after(heldRetry, this, [this] {
        m_heldRetry = 0;
        storeHeld();
    });
}

void CaptureRoad::storeHeld()
{
    if (m_storingHeld || m_held.empty() || !m_basis.store() || m_basis.isShutDown())
        return;
    m_storingHeld = true;
    WaitingCapture next = std::move(m_held.front());
    m_held.pop_front();
    m_heldBytes -= next.payload.byteCount();
    insert(std::move(next));
}

void CaptureRoad::heldCopyDone()
{
    m_storingHeld = false;
    if (!m_held.empty()) {
        storeHeld();
        return;
    }
    // Everything held is in the history: the next failure is told again.
    m_heldTold = false;
    m_heldCause.clear();
    if (m_droppedHeld > 0) {
        m_line.report(QStringLiteral("The history could be written again, but the %1 oldest copies made meanwhile "
                                     "were dropped.")
                          .arg(m_droppedHeld));
        m_droppedHeld = 0;
    } else {
        m_line.setMessage(QString());
    }
}

QString CaptureRoad::heldSentence() const
{
    const int count = int(m_held.size());
    QString sentence = m_heldCause + QLatin1Char(' ')
        + (count == 1 ? QStringLiteral("1 copy waits in memory")
                      : QStringLiteral("%1 copies wait in memory").arg(count));
    if (m_droppedHeld > 0)
        sentence += QStringLiteral(", %1 older dropped").arg(m_droppedHeld);
    sentence += QLatin1Char('.');
    return sentence;
}

void CaptureRoad::setFilePictures(FilePictures* pictures)
{
    if (m_filePictures)
        disconnect(m_filePictures, nullptr, this, nullptr);
    m_filePictures = pictures;
    if (pictures)
        connect(pictures, &FilePictures::refreshWanted, this, [this] {
            if (!m_basis.isShutDown())
                m_history.refresh(false, false);
        });
}

void CaptureRoad::setItemPictures(ItemPictures* pictures)
{
    if (m_itemPictures)
        disconnect(m_itemPictures, nullptr, this, nullptr);
    m_itemPictures = pictures;
    if (pictures)
        connect(pictures, &ItemPictures::pictureStored, this, [this] {
            if (!m_basis.isShutDown())
                m_history.refresh(false, false);
        });
}

void CaptureRoad::setLinkMeta(LinkMetaService* links)
{
    if (m_linkMeta)
        disconnect(m_linkMeta, nullptr, this, nullptr);
    m_linkMeta = links;
    if (!links)
        return;
    connect(links, &LinkMetaService::refreshWanted, this, [this] {
        if (!m_basis.isShutDown())
            m_history.refresh(false, false);
    });
    connect(links, &LinkMetaService::storeFailed, this, [this](const StoreError& error) {
        if (!m_basis.isShutDown())
            m_maintenance.report(error);
    });
}

} // namespace velmo
