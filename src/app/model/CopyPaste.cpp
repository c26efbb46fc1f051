/*
 * Puts history items, plain text and moodboards on the clipboard through the monitor, and passes
 * pastes that need several steps to the paste stack. Copying reads the payloads from the store
 * asynchronously, then either writes one merged payload or lets the stack paste step by step;
 * starting a stack reads its items one at a time instead. Store errors go to the maintenance part,
 * and a successful copy is announced by signals. Payloads for drags come from a separate
 * preparation object, which is made on first use and needs an open store.
 */
#include "app/model/CopyPaste.h"

#include "app/model/ClosedStore.h"
#include "app/model/MessageLine.h"
#include "app/model/ModelBasis.h"
#include "app/model/StoreMaintenance.h"
#include "capture/ClipboardMonitor.h"
#include "capture/DirectPaste.h"
#include "capture/PasteStack.h"
#include "capture/PasteboardMerge.h"
#include "model/TextScan.h"
#include "platform/AccessibilityTrust.h"
#include "platform/FutureReply.h"
#include "platform/PlatformTexts.h"
#include "platform/PrivateTempDir.h"
#include "platform/SettingsStore.h"
#include "store/HistoryStore.h"

namespace velmo {

namespace {
    const QString kCopyPasteDirectPaste = QStringLiteral("directPaste");
    const QString kCopyPasteGone = QStringLiteral("This item is no longer in history.");
    const QString kCopyPasteNoPlain = QStringLiteral("This item has no plain-text representation.");
    const QString kCopyPasteNotRestored = PlatformTexts::itemNotRestored();
    const QString kCopyPasteMoodboardCopied = QStringLiteral("Moodboard copied");
    const QString kCopyPasteMoodboardFailed = PlatformTexts::moodboardNotCopied();

    // An empty link title counts as none, so the label falls back to the item's own title.
    QString copyPasteLabelOf(const Clip& item)
    {
        const QString source = item.linkTitle && !item.linkTitle->isEmpty() ? *item.linkTitle : item.title;
        return TextScan::graphemePrefix(source, 40);
    }
} // namespace

CopyPaste::CopyPaste(ModelBasis& basis, Services services, ClipboardMonitor& monitor, StoreMaintenance& maintenance,
    MessageLine& line, QObject* parent)
    : QObject(parent)
    , m_basis(basis)
    , m_services(services)
    , m_monitor(monitor)
    , m_maintenance(maintenance)
    , m_line(line)
{
    // In the demo direct paste starts off, whatever is stored.
    m_directPaste = !m_basis.demo() && m_services.defaults.boolValue(kCopyPasteDirectPaste).value_or(false);
}

// The stack is destroyed in the destructor's body, while the other members of this object are
// still alive.
CopyPaste::~CopyPaste() { m_stack.reset(); }

void CopyPaste::setDirectPaste(bool value)
{
    if (!m_services.defaults.setValue(kCopyPasteDirectPaste, value)) {
        // Not stored, not in force: the switch that asked shows the stored choice again.
        Q_EMIT directPasteChanged(m_directPaste);
        Q_EMIT changed();
        return;
    }
    const bool differs = m_directPaste != value;
    m_directPaste = value;
    if (differs)
        Q_EMIT directPasteChanged(value);
    // Trust is requested only after the choice is in force, so the setting stays on whatever comes
    // of the request.
    if (value && !m_services.trust.isTrusted())
        m_services.trust.requestTrust();
    Q_EMIT changed();
}

// The stack is made on first use and then kept, so later calls reach the same one with its state.
PasteStack& CopyPaste::stack()
{
    if (!m_stack)
        m_stack = std::make_unique<PasteStack>(
            PasteStack::Services { m_monitor, m_services.board, m_services.stackHUD, m_services.directPaste,
                m_services.keys, m_services.poster, m_services.front, m_services.trust, m_services.scheduler });
    return *m_stack;
}

// The shared ending of a failed copy. It does not leave the caller, which must return by itself.
void CopyPaste::fail(const QString& sentence)
{
    m_line.setMessage(sentence);
    Q_EMIT changed();
    Q_EMIT mascotEvent(MascotState::attention);
}

void CopyPaste::copy(const QList<Clip>& items, bool plain, bool paste)
{
    // An empty selection or a closed history ends here silently, with no message and no signal.
    if (items.isEmpty() || !m_basis.store())
        return;
    QStringList ids;
    for (const Clip& clip : items)
        ids.append(clip.id);
    whenReady(
        m_basis.store()->payloads(ids), this, [this, plain, paste](const StoreResult<QList<ClipboardPayload>>& result) {
            if (!result) {
                m_maintenance.report(result.error());
                return;
            }
            const QList<ClipboardPayload>& payloads = *result;
            // Only an entirely empty answer counts as gone. If at least one payload came back, the
            // copy goes on with what there is.
            if (payloads.isEmpty()) {
                fail(kCopyPasteGone);
                return;
            }
            // The paste target is read here, when the store has answered, not when copy() was
            // called.
            const bool oneFile = m_services.directPaste.takesOneFilePerPaste(m_pasteTarget);
            // A plain copy has no steps, so it takes the single merged write further down.
            const auto steps = plain ? std::nullopt : PasteboardMerge::pasteSteps(payloads);
            // The log gets counts, flags and the target's name, not the copied contents.
            qCInfo(PasteStack::log()).noquote()
                << QStringLiteral("copy %1 cards for %2 one file per paste %3 steps %4 trusted %5")
                       .arg(payloads.size())
                       .arg(m_pasteTarget && !m_pasteTarget->name.isEmpty() ? m_pasteTarget->name : QStringLiteral("?"))
                       .arg(int(oneFile))
                       .arg(steps ? steps->size() : 0)
                       .arg(int(m_services.trust.isTrusted()));
            const auto succeed = [this, paste] {
                Q_EMIT mascotEvent(MascotState::copied);
                Q_EMIT copied(paste);
            };
            // For a target that takes one file per paste, pasting all steps is tried first. If
            // that answers false, the first step is offered, which needs a merged whole; without
            // one the copy fails. This branch returns on each path, so the ordinary write below
            // cannot run as well.
            if (steps && oneFile) {
                const auto whole = PasteboardMerge::merge(payloads, false);
                if (stack().startPastingAll(*steps, whole, m_pasteTarget, false)) {
                    succeed();
                    return;
                }
                if (whole && stack().offerFirst(*steps, *whole, m_pasteTarget, false))
                    succeed();
                else
                    fail(kCopyPasteNotRestored);
                return;
            }
            const auto whole = PasteboardMerge::merge(payloads, plain);
            // The test for a merged payload comes first: without one nothing is written.
            if (!whole || !m_monitor.write(*whole, plain, false)) {
                fail(plain ? kCopyPasteNoPlain : kCopyPasteNotRestored);
                return;
            }
            // Armed only after the write succeeded, so a refused write leaves no handoff behind.
            // Steps get here only when the target does not take one file per paste.
            if (steps)
                stack().armHandoff(*steps, *whole, m_pasteTarget);
            succeed();
        });
}

// A refused write is silent here: no message, no signal and no answer to the caller.
void CopyPaste::copyText(const QString& text)
{
    if (!m_monitor.write(PasteboardMerge::singleText(text), false, false))
        return;
    Q_EMIT mascotEvent(MascotState::copied);
    Q_EMIT copied(true);
}

// Does the same write as copyText() but leaves out copied(), so whatever listens to that signal is
// not set off. The caller learns of a failure from the answer.
bool CopyPaste::copyTextKeepingShelf(const QString& text)
{
    if (!m_monitor.write(PasteboardMerge::singleText(text), false, false))
        return false;
    Q_EMIT mascotEvent(MascotState::copied);
    return true;
}

// Only writes, with no signal or message either way; the caller has to act on the answer.
bool CopyPaste::offerDroppedText(const QString& text)
{
    return m_monitor.write(PasteboardMerge::singleText(text), false, false);
}

// With `paste` a success is told through copied(); without it a message is shown instead. A
// failure shows its message but, unlike fail(), sends no mascot event.
bool CopyPaste::placeMoodboard(const ClipboardPayload& payload, bool paste)
{
    if (!m_monitor.write(payload, false, false)) {
        m_line.setMessage(kCopyPasteMoodboardFailed);
        Q_EMIT changed();
        return false;
    }
    if (paste) {
        Q_EMIT mascotEvent(MascotState::copied);
        Q_EMIT copied(true);
    } else {
        m_line.setMessage(kCopyPasteMoodboardCopied);
        Q_EMIT mascotEvent(MascotState::copied);
        Q_EMIT changed();
    }
    return true;
}

QFuture<bool> CopyPaste::startStack(const QList<Clip>& items)
{
    // The promise is shared because it travels through one continuation after another. It is
    // started before the first read, since that may already finish it when the list is empty.
    auto started = std::make_shared<QPromise<bool>>();
    started->start();
    QFuture<bool> answer = started->future();
    readStackItems(ModelBasis::inCopyOrder(items), {}, std::move(started));
    return answer;
}

// Reads the items' payloads one after another; an item that is gone is left out, while a failing read stops
// the whole sequence with the error.
void CopyPaste::readStackItems(QList<Clip> items, QList<PasteStep> steps, std::shared_ptr<QPromise<bool>> started)
{
    // All items are read. The future's answer is whatever the stack says to the collected steps,
    // which may be none if every item was gone.
    if (items.isEmpty()) {
        started->addResult(stack().start(steps));
        started->finish();
        return;
    }
    // Each round takes one item off the front. With A, B and C where B is gone, the rounds see
    // three, two, one and no items, and the steps end as A, C.
    const Clip item = items.takeFirst();
    // The store is asked for anew in each round, as it may have closed since the last one. A
    // closed history then takes the same error path as a failed read and ends with false.
    auto reply
        = m_basis.store() ? m_basis.store()->payload(item.id) : ClosedStore::reply<std::optional<ClipboardPayload>>();
    // The lambda is mutable so that the lists and the promise can be moved on into the next round
    // instead of copied.
    whenReady(std::move(reply), this,
        [this, items = std::move(items), steps = std::move(steps), label = copyPasteLabelOf(item),
            started = std::move(started)](const StoreResult<std::optional<ClipboardPayload>>& result) mutable {
            if (!result) {
                m_maintenance.report(result.error());
                started->addResult(false);
                started->finish();
                return;
            }
            if (*result)
                steps.append(PasteStep { **result, label });
            readStackItems(std::move(items), std::move(steps), std::move(started));
        });
}

// A closed history, a failed read and a missing item all give an empty optional, and nothing is
// reported; the caller cannot tell them apart.
QFuture<std::optional<ClipboardPayload>> CopyPaste::payload(const QString& id)
{
    if (!m_basis.store())
        return QtFuture::makeReadyFuture(std::optional<ClipboardPayload>());
    // A plain conversion of the store's answer: it runs where the store answers and touches nothing else.
    return m_basis.store()->payload(id).then(QtFuture::Launch::Sync,
        [](const StoreResult<std::optional<ClipboardPayload>>& result) { return result ? *result : std::nullopt; });
}

std::optional<QString> CopyPaste::dragRoot()
{
    const auto base = PrivateTempDir::path();
    if (!base)
        return std::nullopt;
    return PrivateTempDir::subfolder(*base, QStringLiteral("VelmoDrag"));
}

// Null until a history is open at the time of a call; after that the same object is returned. Its
// reader keeps the store pointer taken here, so that store must live as long as the preparation
// uses it.
DragPreparation* CopyPaste::drags()
{
    if (!m_drags && m_basis.store()) {
        HistoryStore* store = m_basis.store();
        m_drags = std::make_unique<DragPreparation>(
            [store](const QString& id) -> std::optional<ClipboardPayload> {
                // result() waits for the store, so this blocks the thread the reader is called on.
                const auto result = store->payload(id).result();
                return result ? *result : std::nullopt;
            },
            &CopyPaste::dragRoot, [this] { return m_basis.now(); });
    }
    return m_drags.get();
}

QList<ClipboardPayload> CopyPaste::payloadsBlocking(const QStringList& ids, std::chrono::milliseconds timeout)
{
    DragPreparation* preparation = drags();
    return preparation ? preparation->payloadsBlocking(ids, timeout) : QList<ClipboardPayload>();
}

// Uses m_drags directly instead of drags(), so a mere look at the cache does not create the
// preparation.
QList<ClipboardPayload> CopyPaste::cachedPayloads(const QStringList& ids)
{
    return m_drags ? m_drags->cachedPayloads(ids) : QList<ClipboardPayload>();
}

void CopyPaste::prepareDrag(const QStringList& ids)
{
    if (DragPreparation* preparation = drags())
        preparation->prepare(ids);
}

// Null when no preparation could be made; otherwise the wait is limited by the timeout handed on.
std::shared_ptr<const DragPreparation::Prepared> CopyPaste::preparedDrag(
    const QStringList& ids, std::chrono::milliseconds timeout, bool retry)
{
    DragPreparation* preparation = drags();
    return preparation ? preparation->prepared(ids, timeout, retry) : nullptr;
}

// Drops the item from both places that may hold it, so neither can answer with its old contents. A
// preparation that was never made is not created for this.
void CopyPaste::forgetPayload(const QString& id)
{
    if (m_drags)
        m_drags->forget(id);
    m_linkMetaCache.remove(id);
}

// Payloads held by the drag preparation are not touched here.
void CopyPaste::clearCaches() { m_linkMetaCache.clear(); }

// An estimate in bytes: QString sizes count UTF-16 units of two bytes, pictures add their own
// size, and a fixed 64 is added. Texts of 10, 20 and 5 units with an image of 1000 and no icon
// cost 64 + 70 + 1000 = 1134.
qint64 CopyPaste::cost(const LinkMeta& meta)
{
    return 64 + 2 * (meta.title.size() + meta.summary.size() + meta.site.size()) + (meta.image ? meta.image->size() : 0)
        + (meta.icon ? meta.icon->size() : 0);
}

} // namespace velmo
