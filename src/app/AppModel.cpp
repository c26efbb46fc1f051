#include "app/AppModel.h"

#include "app/FilePictures.h"
#include "app/FutureReply.h"
#include "app/Preferences.h"
#include "capture/ClipboardMonitor.h"
#include "capture/PasteStack.h"
#include "capture/SnippetExpander.h"
#include "model/CapturePolicy.h"
#include "platform/AccessibilityTrust.h"
#include "platform/SettingsStore.h"
#include "rules/SensitiveContent.h"
#include "store/HistoryStore.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {
    const QString kCaptureEnabled = QStringLiteral("captureEnabled");
    const QString kRetentionDays = QStringLiteral("retentionDays");
    const QString kExcludedApps = QStringLiteral("excludedApps");
    const QString kDirectPaste = QStringLiteral("directPaste");
    const QString kHideFromScreenSharing = QStringLiteral("hideFromScreenSharing");
    const QString kLastSeenCopy = QStringLiteral("lastSeenCopy");

    const QString kRepaired
        = QStringLiteral("Search index repaired \u00b7 copy the last item again if it\u2019s missing");
    const QString kTrustForShortcuts
        = QStringLiteral("Allow Velmo under Accessibility so typing a text shortcut can paste its item.");

    QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

    QString defaultExclusions()
    {
        QStringList apps = CapturePolicy::defaultExcludedApps().values();
        std::sort(apps.begin(), apps.end());
        return apps.join(QLatin1Char('\n'));
    }

    // An error of the full-text index, which a rebuild mends.
    bool namesSearchIndex(const StoreError& error)
    {
        return error.kind() == StoreError::Kind::sqlite
            && (error.message().contains(QLatin1String("fts5"))
                || error.message().contains(QLatin1String("malformed")));
    }
} // namespace

// One capture handed to the store: counted while it lives, however its task ends.
struct AppModel::PendingCapture {
    PendingCapture(AppModel* owner, std::function<void(bool)> whenDone)
        : model(owner)
        , done(std::move(whenDone))
    {
    }
    ~PendingCapture() { release(); }
    // Ends the count once and tells the caller whether the item was stored; every end of the store task calls
    // it, and the destructor catches any path missed.
    void release(bool stored = false)
    {
        if (released)
            return;
        released = true;
        if (model)
            model->endCapture();
        if (done)
            std::exchange(done, {})(stored);
    }
    PendingCapture(const PendingCapture&) = delete;
    PendingCapture& operator=(const PendingCapture&) = delete;
    QPointer<AppModel> model;
    std::function<void(bool)> done;
    bool released = false;
};

// One reload of the list: what it asks for and what has come back so far.
struct AppModel::Load {
    quint64 generation = 0;
    ClipQuery request;
    std::function<void()> completion;
    Scheduler::TaskId debounceTimer = 0;
    bool started = false;
    int outstanding = 0;
    QList<Clip> rows;
    qint64 total = 0;
    ClipCounts counts;
    QList<Board> boards;
    std::optional<StoreError> error;

    void complete()
    {
        if (auto done = std::exchange(completion, {}))
            done();
    }
};

AppModel::AppModel(Services services, bool demo, QObject* parent)
    : QObject(parent)
    , m_store(services.store)
    , m_prefs(services.prefs)
    , m_defaults(services.defaults)
    , m_scheduler(services.scheduler)
    , m_board(services.board)
    , m_front(services.front)
    , m_trust(services.trust)
    , m_keys(services.keys)
    , m_poster(services.poster)
    , m_directPasteService(services.directPaste)
    , m_stackHUD(services.stackHUD)
    , m_clock(std::move(services.clock))
    , m_demo(demo)
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTimeUtc(); };

    if (!m_defaults.numberValue(kLastSeenCopy))
        m_defaults.setValue(kLastSeenCopy, double(now().toMSecsSinceEpoch()) / 1000.0);
    m_freshCutoff = QDateTime::fromMSecsSinceEpoch(qint64(*m_defaults.numberValue(kLastSeenCopy) * 1000.0), Qt::UTC);
    readSettings();

    m_monitor = std::make_unique<ClipboardMonitor>(services.board, m_scheduler, m_front, services.session);
    QPointer<AppModel> self(this);
    m_monitor->canCapture
        = [self] { return self && self->m_store && !self->m_shutDown && self->m_pendingCaptures < maxPendingCaptures; };
    connect(m_monitor.get(), &ClipboardMonitor::captured, this, &AppModel::capture);
    connect(m_monitor.get(), &ClipboardMonitor::status, this, &AppModel::status);
    updateExclusions();
    m_monitor->setEnabled(m_capturing && !m_demo);
    attachReminders(services.reminders);

    if (m_store)
        startWithStore();
}

AppModel::~AppModel()
{
    m_scheduler.cancel(m_resumeTimer);
    m_scheduler.cancel(m_maintenanceTimer);
    m_scheduler.cancel(m_trustTimer);
    if (m_searchTask)
        m_scheduler.cancel(m_searchTask->debounceTimer);
    m_stack.reset();
    m_expander.reset();
    m_monitor.reset();
}

QDateTime AppModel::now() const { return m_clock(); }

void AppModel::readSettings()
{
    m_capturing = !m_demo && m_defaults.boolValue(kCaptureEnabled).value_or(false);

    // Zero, absent, mistyped or out-of-range values read as the default: a damaged setting must never
    // shorten the history to a day.
    const double days = m_defaults.numberValue(kRetentionDays).value_or(0);
    m_retentionDays = std::isfinite(days) && days >= 1 ? int(std::min(days, 36'500'000.0)) : defaultRetentionDays;

    m_excludedText = m_defaults.stringValue(kExcludedApps).value_or(defaultExclusions());
    m_directPaste = !m_demo && m_defaults.boolValue(kDirectPaste).value_or(false);
    m_hideFromScreenSharing = m_defaults.boolValue(kHideFromScreenSharing).value_or(false);
}

void AppModel::attachStore(HistoryStore& store)
{
    if (m_store)
        return;
    m_store = &store;
    startWithStore();
    for (WaitingCapture& waiting : std::exchange(m_waitingForStore, {}))
        insert(std::move(waiting));
    // A copy the monitor held back while the history was opening is read now.
    m_monitor->check();
}

void AppModel::startWithStore()
{
    applyPolicy();
    reloadSnippets();
    restoreReminders();
    if (!m_demo && !m_repairingSearch) {
        m_repairingSearch = true;
        repairSearch(true, std::nullopt);
    }
}

// --- Capture switch and settings ----------------------------------------------------------------------------

void AppModel::setCapturing(bool value)
{
    const bool was = m_capturing;
    m_capturing = value;
    if (was != value)
        Q_EMIT capturingChanged(value);
    if (!m_demo)
        m_defaults.setValue(kCaptureEnabled, value);
    m_monitor->setEnabled(value && !m_demo);
    Q_EMIT changed();
}

void AppModel::setRetentionDays(int value)
{
    const bool differs = m_retentionDays != value;
    m_retentionDays = value;
    m_defaults.setValue(kRetentionDays, double(value));
    if (differs)
        Q_EMIT retentionDaysChanged(value);
    applyPolicy();
}

void AppModel::setExcludedText(const QString& value)
{
    const bool differs = m_excludedText != value;
    m_excludedText = value;
    m_defaults.setValue(kExcludedApps, value);
    if (differs)
        Q_EMIT excludedTextChanged(value);
    updateExclusions();
}

void AppModel::setMessage(const QString& value)
{
    if (m_message == value)
        return;
    m_message = value;
    Q_EMIT messageChanged(value);
}

void AppModel::setDirectPaste(bool value)
{
    const bool differs = m_directPaste != value;
    m_directPaste = value;
    m_defaults.setValue(kDirectPaste, value);
    if (differs)
        Q_EMIT directPasteChanged(value);
    if (value && !m_trust.isTrusted())
        m_trust.requestTrust();
    Q_EMIT changed();
}

void AppModel::setHideFromScreenSharing(bool value)
{
    const bool differs = m_hideFromScreenSharing != value;
    m_hideFromScreenSharing = value;
    m_defaults.setValue(kHideFromScreenSharing, value);
    if (differs)
        Q_EMIT hideFromScreenSharingChanged(value);
    Q_EMIT privacyChanged();
}

void AppModel::setPausedUntil(const std::optional<QDateTime>& value)
{
    if (m_pausedUntil == value)
        return;
    m_pausedUntil = value;
    Q_EMIT pausedUntilChanged();
}

void AppModel::enable()
{
    cancelResume();
    setCapturing(true);
    setMessage(QString());
    m_monitor->requestAccess();
    Q_EMIT changed();
}

void AppModel::pause(std::optional<Scheduler::Duration> duration)
{
    cancelResume();
    setCapturing(false);
    setMessage(QString());
    if (duration) {
        setPausedUntil(now().addMSecs(duration->count()));
        QPointer<AppModel> self(this);
        m_resumeTimer = m_scheduler.after(*duration, [self] {
            if (!self)
                return;
            self->m_resumeTimer = 0;
            self->enable();
        });
    }
    Q_EMIT changed();
}

void AppModel::cancelResume()
{
    m_scheduler.cancel(m_resumeTimer);
    m_resumeTimer = 0;
    setPausedUntil(std::nullopt);
}

void AppModel::toggleCapture()
{
    if (m_capturing) {
        cancelResume();
        setCapturing(false);
        setMessage(QString());
        Q_EMIT changed();
    } else {
        enable();
    }
}

void AppModel::shutdown()
{
    m_shutDown = true;
    m_monitor->stop();
    m_scheduler.cancel(m_maintenanceTimer);
    m_maintenanceTimer = 0;
    m_scheduler.cancel(m_resumeTimer);
    m_resumeTimer = 0;
    m_scheduler.cancel(m_trustTimer);
    m_trustTimer = 0;
    cancelSearchTask();
    ++m_generation; // a reload still on the store is dropped when it comes back
    m_refreshing = false;
    m_loadingMore = false;
}

void AppModel::updateExclusions()
{
    QSet<QString> apps;
    for (const QString& line : m_excludedText.split(QLatin1Char('\n'))) {
        const QString id = line.trimmed();
        if (!id.isEmpty())
            apps.insert(id);
    }
    m_monitor->setExcludedApps(std::move(apps));
}

SnippetExpander& AppModel::expander()
{
    if (!m_expander)
        m_expander = std::make_unique<SnippetExpander>(*m_monitor, m_keys, m_poster, m_trust, m_front, m_scheduler);
    return *m_expander;
}

PasteStack& AppModel::stack()
{
    if (!m_stack)
        m_stack = std::make_unique<PasteStack>(PasteStack::Services {
            *m_monitor, m_board, m_stackHUD, m_directPasteService, m_keys, m_poster, m_front, m_trust, m_scheduler });
    return *m_stack;
}

void AppModel::updateExpander()
{
    if (m_prefs.snippets() && !m_demo && !m_snippets.isEmpty() && !m_shutDown) {
        if (!m_trust.isTrusted()) {
            expander().stop();
            if (m_trustTimer == 0) {
                QPointer<AppModel> self(this);
                std::shared_ptr<std::function<void()>> tick = std::make_shared<std::function<void()>>();
                *tick = [self, weakTick = std::weak_ptr<std::function<void()>>(tick)] {
                    if (!self)
                        return;
                    self->m_trustTimer = 0;
                    if (self->m_trust.isTrusted()) {
                        self->updateExpander();
                        return;
                    }
                    if (auto again = weakTick.lock())
                        self->m_trustTimer = self->m_scheduler.after(trustRecheck, [again] { (*again)(); });
                };
                m_trustTimer = m_scheduler.after(trustRecheck, [tick] { (*tick)(); });
            }
            return;
        }
        expander().start();
    } else if (m_expander) {
        m_expander->stop();
    }
    m_scheduler.cancel(m_trustTimer);
    m_trustTimer = 0;
}

void AppModel::reloadSnippets()
{
    if (!m_store)
        return;
    whenReady(m_store->snippets(), this, [this](const StoreResult<QList<Snippet>>& result) {
        const QList<Snippet> list = result ? *result : QList<Snippet>();
        if (list != m_snippets) {
            m_snippets = list;
            Q_EMIT snippetsChanged();
        }
        expander().setSnippets(SnippetExpander::group(list));
        if (!list.isEmpty() && !m_defaults.contains(Preferences::snippetsKey()) && !m_demo)
            enableTextShortcuts();
        else
            updateExpander();
    });
}

void AppModel::enableTextShortcuts()
{
    if (!m_prefs.snippets())
        m_prefs.setSnippets(true);
    if (!m_trust.isTrusted()) {
        m_trust.requestTrust();
        setMessage(kTrustForShortcuts);
        Q_EMIT changed();
    }
    updateExpander();
}

void AppModel::status(const QString& text)
{
    if (text == m_message)
        return;
    setMessage(text);
    Q_EMIT changed();
    Q_EMIT mascotEvent(MascotState::attention);
}

// --- Capture road ---------------------------------------------------------------------------------------------

void AppModel::capture(const ClipboardPayload& payload, const QString& source, const QString& sourceID)
{
    if (!m_prefs.storeSensitive()) {
        if (const auto reason = SensitiveContent::reason(payload.text())) {
            Q_EMIT skipped(QStringLiteral("Not saved \u00b7 looks like ") + SensitiveContent::label(*reason));
            return;
        }
    }
    const CaptureRules::Outcome outcome = m_prefs.rules().apply(payload);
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

std::shared_ptr<AppModel::PendingCapture> AppModel::beginCapture(std::function<void(bool)> done)
{
    ++m_pendingCaptures;
    return std::make_shared<PendingCapture>(this, std::move(done));
}

void AppModel::endCapture()
{
    m_pendingCaptures = std::max(0, m_pendingCaptures - 1);
    // A copy held back while two were in flight is read at once rather than on a later poll.
    if (m_pendingCaptures < maxPendingCaptures && m_monitor && !m_shutDown) {
        QPointer<AppModel> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && !self->m_shutDown)
                self->m_monitor->check();
        });
    }
}

void AppModel::store(const ClipboardPayload& payload, const QString& source, const QString& sourceID, bool announce,
    std::function<void(bool)> done)
{
    WaitingCapture capture { payload, source, sourceID, announce, beginCapture(std::move(done)) };
    if (m_shutDown) {
        capture.token->release();
        return;
    }
    if (!m_store) {
        m_waitingForStore.append(std::move(capture));
        return;
    }
    insert(std::move(capture));
}

void AppModel::insert(WaitingCapture capture)
{
    // The call is made before the continuation takes the capture over.
    auto inserted = m_store->insert(capture.payload, capture.source, capture.sourceID, now());
    whenReady(
        std::move(inserted), this, [this, capture = std::move(capture)](const StoreResult<QString>& result) mutable {
            if (!result) {
                report(result.error());
                capture.token->release();
                return;
            }
            setMessage(QString());
            QStringList boards = m_prefs.rules().pinboards(capture.sourceID);
            pinNext(*result, std::move(boards), std::move(capture));
        });
}

// Auto-pin rules are given to the store as they stand: it pins only to pinboards that exist when the item
// arrives, so a rule naming a deleted pinboard changes nothing and one made since the last reload still works.
void AppModel::pinNext(const QString& id, QStringList boardIDs, WaitingCapture capture)
{
    boardIDs.removeAll(QString());
    if (boardIDs.isEmpty()) {
        finishStore(id, capture);
        return;
    }
    const QString board = boardIDs.takeFirst();
    whenReady(m_store->pin({ id }, board, now()), this,
        [this, id, boardIDs = std::move(boardIDs), capture = std::move(capture)](
            const StoreResult<void>& result) mutable {
            if (!result) {
                report(result.error());
                capture.token->release();
                return;
            }
            pinNext(id, std::move(boardIDs), std::move(capture));
        });
}

void AppModel::finishStore(const QString& id, const WaitingCapture& capture)
{
    refresh(false, false);
    if (capture.announce) {
        Q_EMIT mascotEvent(MascotState::captured);
        m_prefs.playCaptureSound();
        Q_EMIT captured(capture.payload, capture.source, capture.sourceID);
    }
    if (m_filePictures && !m_shutDown && capture.payload.kind() == ClipKind::file) {
        const QList<QUrl> urls = capture.payload.fileURLs();
        if (!urls.isEmpty())
            m_filePictures->makeFilePicture(id, urls);
    }
    capture.token->release(true);
}

void AppModel::setFilePictures(FilePictures* pictures)
{
    if (m_filePictures)
        disconnect(m_filePictures, nullptr, this, nullptr);
    m_filePictures = pictures;
    if (pictures)
        connect(pictures, &FilePictures::refreshWanted, this, [this] {
            if (!m_shutDown)
                refresh(false, false);
        });
}

// --- History list ---------------------------------------------------------------------------------------------

QString AppModel::queryKey(const ClipQuery& query)
{
    const double since = query.since ? double(query.since->toMSecsSinceEpoch()) / 1000.0 : 0.0;
    QString sinceText = QString::number(since, 'g', 17);
    if (!sinceText.contains(QLatin1Char('.')) && !sinceText.contains(QLatin1Char('e')))
        sinceText += QStringLiteral(".0");
    return QStringList { query.kind ? ClipKinds::rawValue(*query.kind) : QString(), boolText(query.codeOnly),
        boolText(query.snippetsOnly), boolText(query.savedOnly), query.text, query.boardID.value_or(QString()),
        query.sourceID.value_or(QString()), sinceText, boolText(query.orderByCreated) }
        .join(QLatin1Char('|'));
}

void AppModel::cancelSearchTask()
{
    if (!m_searchTask)
        return;
    std::shared_ptr<Load> old = std::exchange(m_searchTask, {});
    if (!old->started) {
        // Cancelled while it waited: nothing reached the store, so only its completion is left to call.
        m_scheduler.cancel(old->debounceTimer);
        old->debounceTimer = 0;
        if (old->completion)
            QTimer::singleShot(0, this, [old] { old->complete(); });
    }
}

void AppModel::refresh(bool debounce, bool fromStart, std::function<void()> completion)
{
    const quint64 generation = ++m_generation;
    cancelSearchTask();
    m_loadingMore = false;
    m_refreshing = true;
    m_query.orderByCreated = m_prefs.sortOrder() == Preferences::SortOrder::firstCopied;

    ClipQuery request = m_query;
    if (fromStart)
        m_listKey.clear();
    const QString key = queryKey(m_query);
    if (key == m_listKey) {
        request.limit = std::max(m_query.limit, int(m_clips.size()));
        request.offset = 0;
    }
    m_listKey = key;

    auto load = std::make_shared<Load>();
    load->generation = generation;
    load->request = request;
    load->completion = std::move(completion);
    m_searchTask = load;

    if (!m_store || m_shutDown) {
        // Nothing to read yet: the reload that follows the opening of the history brings the list.
        m_refreshing = false;
        m_searchTask.reset();
        if (load->completion)
            QTimer::singleShot(0, this, [load] { load->complete(); });
        return;
    }
    if (debounce) {
        QPointer<AppModel> self(this);
        load->debounceTimer = m_scheduler.after(debounceDelay, [self, load] {
            load->debounceTimer = 0;
            if (self)
                self->startLoad(load);
        });
        return;
    }
    startLoad(load);
}

void AppModel::startLoad(const std::shared_ptr<Load>& load)
{
    load->started = true;
    // The page, the total, the counts and the pinboards are queued together: the store answers them in order
    // on its own thread while the GUI thread waits for none of them.
    load->outstanding = 4;
    loadPage(load);

    whenReady(m_store->stats(), this, [this, load](const StoreResult<std::pair<qint64, qint64>>& result) {
        if (result)
            load->total = result->first;
        else if (!load->error)
            load->error = result.error();
        partDone(load);
    });
    ClipQuery counting = load->request;
    counting.kind.reset();
    counting.codeOnly = false;
    counting.snippetsOnly = false;
    counting.boardID.reset();
    whenReady(m_store->counts(counting), this, [this, load](const StoreResult<ClipCounts>& result) {
        if (result)
            load->counts = *result;
        else if (!load->error)
            load->error = result.error();
        partDone(load);
    });
    whenReady(m_store->boards(), this, [this, load](const StoreResult<QList<Board>>& result) {
        if (result)
            load->boards = *result;
        else if (!load->error)
            load->error = result.error();
        partDone(load);
    });
}

void AppModel::loadPage(const std::shared_ptr<Load>& load)
{
    ClipQuery page = load->request;
    const int read = int(load->rows.size());
    page.offset = load->request.offset + read;
    page.limit = std::min(load->request.limit - read, reloadPageRows);
    whenReady(m_store->query(page), this, [this, load, limit = page.limit](const StoreResult<QList<Clip>>& result) {
        if (!result) {
            if (!load->error)
                load->error = result.error();
            partDone(load);
            return;
        }
        load->rows.append(*result);
        const bool more = result->size() == limit && load->rows.size() < load->request.limit;
        if (more && !load->error && load->generation == m_generation) {
            loadPage(load);
            return;
        }
        partDone(load);
    });
}

void AppModel::partDone(const std::shared_ptr<Load>& load)
{
    if (--load->outstanding == 0)
        finishLoad(load);
}

void AppModel::finishLoad(const std::shared_ptr<Load>& load)
{
    if (m_searchTask == load)
        m_searchTask.reset();
    if (load->generation != m_generation) {
        load->complete();
        return;
    }
    m_refreshing = false;
    if (load->error) {
        report(*load->error);
        load->complete();
        return;
    }
    m_clips = std::move(load->rows);
    m_hasMore = m_clips.size() == load->request.limit;
    m_totalCount = load->total;
    m_counts = load->counts;
    if (load->boards != m_boards) {
        m_boards = load->boards;
        Q_EMIT boardsChanged();
    }
    if (m_query.boardID) {
        const QString& boardID = *m_query.boardID;
        const bool exists
            = std::any_of(m_boards.cbegin(), m_boards.cend(), [&](const Board& board) { return board.id == boardID; });
        if (!exists) {
            // The pinboard on screen was deleted: list everything instead, and let that reload announce it.
            m_query.boardID.reset();
            refresh(false, false, std::exchange(load->completion, {}));
            return;
        }
    }
    Q_EMIT changed();
    load->complete();
}

void AppModel::loadMore()
{
    if (!m_hasMore || m_loadingMore || m_refreshing || !m_store)
        return;
    m_loadingMore = true;
    const quint64 generation = m_generation;
    ClipQuery page = m_query;
    page.offset = int(m_clips.size());
    whenReady(
        m_store->query(page), this, [this, generation, limit = page.limit](const StoreResult<QList<Clip>>& result) {
            if (!result) {
                m_loadingMore = false;
                report(result.error());
                return;
            }
            if (generation != m_generation)
                return;
            m_loadingMore = false;
            QSet<QString> listed;
            for (const Clip& clip : std::as_const(m_clips))
                listed.insert(clip.id);
            for (const Clip& clip : *result)
                if (!listed.contains(clip.id))
                    m_clips.append(clip);
            m_hasMore = result->size() == limit;
            Q_EMIT changed();
        });
}

void AppModel::loadUntil(const QString& id, int pages, std::function<void(bool)> completion)
{
    const bool listed = std::any_of(m_clips.cbegin(), m_clips.cend(), [&](const Clip& clip) { return clip.id == id; });
    if (listed) {
        completion(true);
        return;
    }
    if (!m_hasMore || pages <= 0 || !m_store) {
        completion(false);
        return;
    }
    const quint64 generation = m_generation;
    ClipQuery page = m_query;
    page.offset = int(m_clips.size());
    whenReady(m_store->query(page), this,
        [this, generation, id, pages, completion = std::move(completion), limit = page.limit](
            const StoreResult<QList<Clip>>& result) mutable {
            if (!result || generation != m_generation) {
                completion(false);
                return;
            }
            QSet<QString> listedIDs;
            for (const Clip& clip : std::as_const(m_clips))
                listedIDs.insert(clip.id);
            for (const Clip& clip : *result)
                if (!listedIDs.contains(clip.id))
                    m_clips.append(clip);
            m_hasMore = result->size() == limit;
            Q_EMIT changed();
            loadUntil(id, pages - 1, std::move(completion));
        });
}

// --- Maintenance and errors -------------------------------------------------------------------------------------

StorePolicy AppModel::policy() const
{
    return StorePolicy(maxItems, maxBytes, m_retentionDays, m_prefs.rules().retentionPolicy());
}

std::optional<Scheduler::Duration> AppModel::maintenanceInterval() const
{
    if (m_maintenanceTimer == 0)
        return std::nullopt;
    return m_maintenanceInterval;
}

void AppModel::applyPolicy()
{
    const StorePolicy current = policy();
    scheduleMaintenance(current.appRetention.isEmpty() ? hourlyMaintenance : frequentMaintenance);
    if (!m_store)
        return;
    whenReady(m_store->updatePolicy(current), this, [this](const StoreResult<void>& result) {
        if (result)
            refresh(false, false);
        else
            report(result.error());
    });
}

void AppModel::scheduleMaintenance(Scheduler::Duration interval)
{
    if (m_shutDown)
        return;
    if (m_maintenanceTimer != 0 && m_maintenanceInterval == interval)
        return;
    m_scheduler.cancel(m_maintenanceTimer);
    m_maintenanceInterval = interval;
    QPointer<AppModel> self(this);
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [self, weakTick = std::weak_ptr<std::function<void()>>(tick), interval] {
        if (!self || self->m_maintenanceInterval != interval)
            return;
        if (auto again = weakTick.lock())
            self->m_maintenanceTimer = self->m_scheduler.after(interval, [again] { (*again)(); });
        self->runMaintenance();
    };
    m_maintenanceTimer = m_scheduler.after(interval, [tick] { (*tick)(); });
}

void AppModel::runMaintenance()
{
    if (!m_store)
        return;
    const QDateTime at = now();
    whenReady(m_store->maintenance(at), this, [this, at](const StoreResult<void>& result) {
        if (!result) {
            report(result.error());
            return;
        }
        whenReady(
            m_store->clearReminders(at.addSecs(-reminderGraceSeconds)), this, [this](const StoreResult<void>& cleared) {
                if (!cleared) {
                    report(cleared.error());
                    return;
                }
                refresh(false, false);
            });
    });
}

void AppModel::report(const StoreError& error)
{
    if (namesSearchIndex(error)) {
        if (m_repairingSearch)
            return;
        m_repairingSearch = true;
        repairSearch(false, error);
        return;
    }
    report(error.errorDescription());
}

void AppModel::report(const QString& sentence)
{
    setMessage(sentence);
    Q_EMIT changed();
    Q_EMIT mascotEvent(MascotState::attention);
}

void AppModel::repairSearch(bool quietly, std::optional<StoreError> after)
{
    if (!m_store) {
        m_repairingSearch = false;
        return;
    }
    whenReady(m_store->repairSearchIndexIfNeeded(), this, [this, quietly, after](const StoreResult<bool>& result) {
        if (!result) {
            setMessage(result.error().errorDescription());
            Q_EMIT mascotEvent(MascotState::attention);
            Q_EMIT changed();
        } else if (!*result) {
            // The index is sound: the error that led here was something else, and is shown after all.
            if (after) {
                setMessage(after->errorDescription());
                Q_EMIT mascotEvent(MascotState::attention);
            }
            Q_EMIT changed();
        } else {
            if (!quietly || after)
                setMessage(kRepaired);
            refresh(false, false);
            Q_EMIT changed();
        }
        m_repairingSearch = false;
    });
}

// --- Caches -------------------------------------------------------------------------------------------------------

qint64 AppModel::cost(const LinkMeta& meta)
{
    return 64 + 2 * (meta.title.size() + meta.summary.size() + meta.site.size()) + (meta.image ? meta.image->size() : 0)
        + (meta.icon ? meta.icon->size() : 0);
}

} // namespace velmo
