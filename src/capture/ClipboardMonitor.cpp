#include "capture/ClipboardMonitor.h"

#include "capture/PasteboardReader.h"
#include "capture/PasteboardSnapshot.h"
#include "model/CapturePolicy.h"
#include "platform/FrontApplication.h"

#include <QHash>
#include <QLoggingCategory>
#include <QPromise>
#include <memory>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcMonitor, "app.velmo.capture.monitor")

    const QString kPlainText = QStringLiteral("public.utf8-plain-text");
    const QString kTransient = QStringLiteral("org.nspasteboard.TransientType");
    constexpr qsizetype kMaxSavedItems = 100;
    constexpr qint64 kMaxSavedBytes = 33'554'432;

    // A provider that hands over the first representation of each type; unknown types get empty data.
    std::function<QByteArray(const QString&)> providerFor(const ClipboardPayload::Item& reps)
    {
        QHash<QString, QByteArray> byType;
        for (const Representation& rep : reps)
            if (!byType.contains(rep.type))
                byType.insert(rep.type, rep.data);
        return [byType = std::move(byType)](const QString& type) { return byType.value(type); };
    }

    QStringList typesOf(const ClipboardPayload::Item& reps)
    {
        QStringList types;
        for (const Representation& rep : reps)
            if (!types.contains(rep.type))
                types.append(rep.type);
        return types;
    }
} // namespace

ClipboardMonitor::ClipboardMonitor(Pasteboard& board, Scheduler& scheduler, FrontApplication& front,
    SessionMonitor& session, const CaptureGate& gate, QObject* parent)
    : QObject(parent)
    , m_board(board)
    , m_scheduler(scheduler)
    , m_front(front)
    , m_session(session)
    , m_gate(gate)
    , m_reader(std::make_unique<PasteboardReader>())
    , m_lastChange(board.changeCount())
    , m_excludedApps(CapturePolicy::defaultExcludedApps())
{
    // Queued: a write of the program announces its own change before m_lastChange has caught up with it.
    connect(&m_board, &Pasteboard::changeCountChanged, this, &ClipboardMonitor::check, Qt::QueuedConnection);
    m_sessionConnections = {
        connect(&m_session, &SessionMonitor::willSleep, this, [this] { handleSession(true); }),
        connect(&m_session, &SessionMonitor::didWake, this, [this] { handleSession(false); }),
        connect(&m_session, &SessionMonitor::sessionDidResignActive, this, [this] { handleSession(true); }),
        connect(&m_session, &SessionMonitor::sessionDidBecomeActive, this, [this] { handleSession(false); }),
    };
}

ClipboardMonitor::~ClipboardMonitor()
{
    m_scheduler.cancel(m_timer);
    // Joins the reader thread before the members its job posts back to go away.
    m_reader.reset();
}

void ClipboardMonitor::setEnabled(bool enabled)
{
    m_enabled = enabled;
    resetTimer();
}

void ClipboardMonitor::handleSession(bool sleeping)
{
    m_isSleeping = sleeping;
    resetTimer();
}

void ClipboardMonitor::resetTimer()
{
    m_scheduler.cancel(m_timer);
    m_timer = 0;
    ++m_generation;
    m_lastChange = m_board.changeCount();
    if (!m_enabled || m_isSleeping)
        return;
    // One look shortly after capture resumes: an announcement may have been turned away just before.
    scheduleLook();
}

void ClipboardMonitor::scheduleLook()
{
    if (m_timer != 0)
        return;
    m_timer = m_scheduler.after(pollInterval, this, [this] {
        m_timer = 0;
        ++m_timerWakeups;
        check();
    });
}

void ClipboardMonitor::check()
{
    if (!m_enabled || m_isSleeping)
        return;
    if (m_board.changeCount() == m_lastChange)
        return;
    if (m_reading)
        return; // looked at again when the running read ends
    if (!m_gate.canCapture()) {
        scheduleLook();
        return;
    }
    m_scheduler.cancel(m_timer);
    m_timer = 0;
    const qint64 cc = m_board.changeCount();
    const auto app = m_front.frontmost();
    const QString sourceID = app ? app->identifier : QString();
    const QString name = app && !app->name.isEmpty() ? app->name : QStringLiteral("Unknown app");
    m_lastChange = cc;
    const quint64 gen = m_generation;
    const QSet<QString> excluded = m_excludedApps;
    m_reading = true;

    Pasteboard* board = &m_board;
    m_reader->run([this, board, cc, gen, name, sourceID, excluded, stop = m_reader->stopToken()] {
        tl::expected<std::optional<ClipboardPayload>, ClipboardReadError> result = std::nullopt;
        const auto contents = board->open(stop);
        if (contents->changeCount() == cc) {
            result = PasteboardSnapshot::take(*contents, sourceID, excluded);
            if (result && *result && contents->changeCount() != cc)
                result = std::nullopt;
        }
        postBack([this, gen, cc, name, sourceID, result] { finishRead(gen, cc, name, sourceID, result); });
    });
}

void ClipboardMonitor::postBack(std::function<void()> reply)
{
    // The monitor outlives every job: its destructor joins the reader thread first.
    m_replies.post(std::move(reply));
}

void ClipboardMonitor::finishRead(quint64 generation, qint64 changeCount, const QString& name, const QString& sourceID,
    const tl::expected<std::optional<ClipboardPayload>, ClipboardReadError>& result)
{
    m_reading = false;
    if (!result) {
        if (m_enabled && m_generation == generation) {
            Q_EMIT status(result.error().errorDescription());
            if (result.error().kind() == ClipboardReadError::Kind::notHandedOver)
                Q_EMIT notHandedOver(result.error().errorDescription());
        }
    } else if (m_enabled && !m_isSleeping && m_generation == generation && m_board.changeCount() == changeCount
        && *result) {
        Q_EMIT captured(**result, name, sourceID);
    }
    // The count moved while the read ran (the end of a burst of copies): read the newest contents now.
    check();
}

void ClipboardMonitor::requestAccess()
{
    // Any client may read the selection on X11, so there is nothing to ask for.
    m_lastChange = m_board.changeCount();
}

void ClipboardMonitor::stop()
{
    setEnabled(false);
    m_scheduler.cancel(m_timer);
    m_timer = 0;
    for (const QMetaObject::Connection& connection : std::as_const(m_sessionConnections))
        disconnect(connection);
    m_sessionConnections.clear();
}

bool ClipboardMonitor::write(
    const ClipboardPayload& payload, bool plainText, bool transient, QObject* context, ReadHandler onRead, bool eager)
{
    QList<PasteboardItem> items;
    if (plainText) {
        const auto text = payload.plainText();
        if (!text)
            return false;
        items.append(PasteboardItem { { { kPlainText, text->toUtf8() } }, {}, {} });
        onRead = {};
    } else if (onRead) {
        for (qsizetype i = 0; i < payload.items().size(); ++i) {
            const ClipboardPayload::Item& reps = payload.items()[i];
            PasteboardItem item;
            if (eager) {
                // The data is ready at once; reads of it are still reported, so that a reader that asks
                // only for a picture or a file list is seen as well as one that asks for the text.
                for (const Representation& rep : reps) {
                    if (rep.type == kPlainText)
                        continue;
                    item.representations.append(rep);
                    if (!item.reportedTypes.contains(rep.type))
                        item.reportedTypes.append(rep.type);
                }
                if (i == 0)
                    item.promisedTypes = { kPlainText };
            } else {
                item.promisedTypes = typesOf(reps);
            }
            if (!item.promisedTypes.isEmpty())
                item.provider = providerFor(reps);
            items.append(std::move(item));
        }
    } else {
        for (const ClipboardPayload::Item& reps : payload.items())
            items.append(PasteboardItem { reps, {}, {} });
    }
    if (items.isEmpty())
        return false;
    for (const PasteboardItem& item : items)
        if (!item.hasTypes())
            return false;
    if (transient)
        items.first().representations.append({ kTransient, QByteArray() });
    ++m_generation;
    const bool accepted = m_board.write(items, context, std::move(onRead));
    m_lastChange = m_board.changeCount();
    if (!accepted)
        qCWarning(lcMonitor) << "the pasteboard refused a write";
    return accepted;
}

bool ClipboardMonitor::restore(const SavedItems& saved)
{
    if (saved.isEmpty())
        return false;
    QList<PasteboardItem> items;
    for (const ClipboardPayload::Item& reps : saved)
        items.append(PasteboardItem { reps, {}, {} });
    ++m_generation;
    const bool accepted = m_board.write(items);
    m_lastChange = m_board.changeCount();
    return accepted;
}

QFuture<std::optional<ClipboardMonitor::SavedItems>> ClipboardMonitor::contents()
{
    Pasteboard* board = &m_board;
    auto answer = std::make_shared<QPromise<std::optional<SavedItems>>>();
    answer->start();
    m_reader->run([this, board, answer, stop = m_reader->stopToken()]() mutable {
        const auto handle = board->open(stop);
        auto saved = contents(*handle);
        // Answered through the monitor, which outlives this job, on its own thread; a job or a reply dropped
        // when the monitor goes lets the answer go cancelled.
        postBack([answer, saved = std::move(saved)]() mutable {
            answer->addResult(std::move(saved));
            answer->finish();
        });
    });
    return answer->future();
}

std::optional<ClipboardMonitor::SavedItems> ClipboardMonitor::contents(PasteboardContents& board)
{
    const auto items = board.items();
    if (!items || items->isEmpty() || items->size() > kMaxSavedItems)
        return std::nullopt;
    qint64 total = 0;
    SavedItems saved;
    for (int i = 0; i < int(items->size()); ++i) {
        ClipboardPayload::Item copy;
        for (const QString& type : (*items)[i]) {
            if (type.contains(QLatin1String("promise"), Qt::CaseInsensitive))
                return std::nullopt;
            const auto got = board.dataWithin(i, type, kMaxSavedBytes - total);
            // Saved to be put back: all of it or nothing.
            if (board.failed() || !board.lost().isEmpty() || got.tooLarge)
                return std::nullopt;
            if (!got.bytes)
                continue;
            total += got.bytes->size();
            copy.append({ type, *got.bytes });
        }
        if (!copy.isEmpty())
            saved.append(std::move(copy));
    }
    if (saved.isEmpty())
        return std::nullopt;
    return saved;
}

} // namespace velmo
