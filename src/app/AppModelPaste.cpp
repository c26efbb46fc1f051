// Copy and paste back, payload access and drag preparation of the application model.
#include "app/AppModel.h"

#include "app/FutureReply.h"
#include "app/PasteboardMerge.h"
#include "capture/ClipboardMonitor.h"
#include "capture/DirectPaste.h"
#include "capture/PasteStack.h"
#include "platform/AccessibilityTrust.h"
#include "platform/PlatformTexts.h"
#include "platform/PrivateTempDir.h"
#include "store/HistoryStore.h"

namespace velmo {

namespace {
    const QString kGone = QStringLiteral("This item is no longer in history.");
    const QString kNoPlain = QStringLiteral("This item has no plain-text representation.");
    const QString kNotRestored = PlatformTexts::itemNotRestored();
    const QString kMoodboardCopied = QStringLiteral("Moodboard copied");
    const QString kMoodboardFailed = PlatformTexts::moodboardNotCopied();
} // namespace

// Fetches the payloads of the given clips by ID, then puts them on the clipboard in one of two
// ways. A target that takes one file per paste gets the steps through the paste stack; otherwise
// everything is merged into one clipboard write. The work finishes after this call returns, in the
// reply below, which reads m_pasteTarget as it stands then. An empty list or a missing store ends
// the call with no signal.
void AppModel::copy(const QList<Clip>& items, bool plain, bool paste)
{
    if (items.isEmpty() || !m_store)
        return;
    QStringList ids;
    for (const Clip& clip : items)
        ids.append(clip.id);
    whenReady(m_store->payloads(ids), this, [this, plain, paste](const StoreResult<QList<ClipboardPayload>>& result) {
        if (!result) {
            report(result.error());
            return;
        }
        const QList<ClipboardPayload>& payloads = *result;
        // The message is set before changed() goes out, so that a listener reading it sees the new
        // sentence.
        const auto fail = [this](const QString& sentence) {
            setMessage(sentence);
            Q_EMIT changed();
            Q_EMIT mascotEvent(MascotState::attention);
        };
        if (payloads.isEmpty()) {
            fail(kGone);
            return;
        }
        // Plain text is not split into steps, so with plain set both step branches below are
        // skipped and the merged write is used.
        const bool oneFile = m_directPasteService.takesOneFilePerPaste(m_pasteTarget);
        const auto steps = plain ? std::nullopt : PasteboardMerge::pasteSteps(payloads);
        qCInfo(PasteStack::log()).noquote()
            << QStringLiteral("copy %1 cards for %2 one file per paste %3 steps %4 trusted %5")
                   .arg(payloads.size())
                   .arg(m_pasteTarget && !m_pasteTarget->name.isEmpty() ? m_pasteTarget->name : QStringLiteral("?"))
                   .arg(int(oneFile))
                   .arg(steps ? steps->size() : 0)
                   .arg(int(m_trust.isTrusted()));
        const auto succeed = [this, paste] {
            Q_EMIT mascotEvent(MascotState::copied);
            Q_EMIT copied(paste);
        };
        // The stack is first asked to paste the whole run itself. If it declines, the first step
        // is offered instead, which needs a merged payload; without one the copy fails.
        if (steps && oneFile) {
            const auto whole = PasteboardMerge::merge(payloads, false);
            if (stack().startPastingAll(*steps, whole, m_pasteTarget, false)) {
                succeed();
                return;
            }
            if (whole && stack().offerFirst(*steps, *whole, m_pasteTarget, false))
                succeed();
            else
                fail(kNotRestored);
            return;
        }
        // One write for everything. A merge without a result and a refused write end in the same
        // message, chosen by whether plain text was asked for.
        const auto whole = PasteboardMerge::merge(payloads, plain);
        if (!whole || !m_monitor->write(*whole, plain, false)) {
            fail(plain ? kNoPlain : kNotRestored);
            return;
        }
        // Armed only after the write succeeded, because the handoff goes with the merged payload
        // now on the clipboard.
        if (steps)
            stack().armHandoff(*steps, *whole, m_pasteTarget);
        succeed();
    });
}

// A refused write ends silently here, with neither signal sent.
void AppModel::copyText(const QString& text)
{
    if (!m_monitor->write(PasteboardMerge::singleText(text), false, false))
        return;
    Q_EMIT mascotEvent(MascotState::copied);
    Q_EMIT copied(true);
}

// Same write as copyText() but without copied(), so listeners to that signal do not react; the
// caller learns the outcome from the return value.
bool AppModel::copyTextKeepingShelf(const QString& text)
{
    if (!m_monitor->write(PasteboardMerge::singleText(text), false, false))
        return false;
    Q_EMIT mascotEvent(MascotState::copied);
    return true;
}

// Sends no signal at all; the return value is the only report.
bool AppModel::offerDroppedText(const QString& text)
{
    return m_monitor->write(PasteboardMerge::singleText(text), false, false);
}

// When pasting, copied(true) is sent and no message is set; otherwise the message confirms the
// copy. A failed write sets a message in both cases.
bool AppModel::placeMoodboard(const ClipboardPayload& payload, bool paste)
{
    if (!m_monitor->write(payload, false, false)) {
        setMessage(kMoodboardFailed);
        Q_EMIT changed();
        return false;
    }
    if (paste) {
        Q_EMIT mascotEvent(MascotState::copied);
        Q_EMIT copied(true);
    } else {
        setMessage(kMoodboardCopied);
        Q_EMIT mascotEvent(MascotState::copied);
        Q_EMIT changed();
    }
    return true;
}

// Without a store, done runs before this call returns; otherwise it runs later on the thread of
// context, and not at all once context is gone. A store error and an unknown item both arrive as
// nullopt.
void AppModel::payload(const QString& id, QObject* context, std::function<void(std::optional<ClipboardPayload>)> done)
{
    if (!m_store) {
        done(std::nullopt);
        return;
    }
    whenReady(m_store->payload(id), context,
        [done = std::move(done)](
            const StoreResult<std::optional<ClipboardPayload>>& result) { done(result ? *result : std::nullopt); });
}

std::optional<QString> AppModel::dragRoot()
{
    const auto base = PrivateTempDir::path();
    if (!base)
        return std::nullopt;
    return PrivateTempDir::subfolder(*base, QStringLiteral("VelmoDrag"));
}

// Created on first need and kept. While there is no store this returns null, and a later call
// tries again.
DragPreparation* AppModel::drags()
{
    if (!m_drags && m_store) {
        // The loader keeps this raw pointer, so the store must live as long as the loader is used,
        // and a later change of m_store does not reach it.
        HistoryStore* store = m_store;
        m_drags = std::make_unique<DragPreparation>(
            [store](const QString& id) -> std::optional<ClipboardPayload> {
                // Blocks the calling thread until the store has answered.
                const auto result = store->payload(id).result();
                return result ? *result : std::nullopt;
            },
            &AppModel::dragRoot, [this] { return now(); });
    }
    return m_drags.get();
}

QList<ClipboardPayload> AppModel::payloadsBlocking(const QStringList& ids, std::chrono::milliseconds timeout)
{
    DragPreparation* preparation = drags();
    return preparation ? preparation->payloadsBlocking(ids, timeout) : QList<ClipboardPayload>();
}

// Reads m_drags directly instead of calling drags(), so a mere look into the cache does not create
// the preparation.
QList<ClipboardPayload> AppModel::cachedPayloads(const QStringList& ids)
{
    return m_drags ? m_drags->cachedPayloads(ids) : QList<ClipboardPayload>();
}

void AppModel::prepareDrag(const QStringList& ids)
{
    if (DragPreparation* preparation = drags())
        preparation->prepare(ids);
}

std::shared_ptr<const DragPreparation::Prepared> AppModel::preparedDrag(
    const QStringList& ids, std::chrono::milliseconds timeout, bool retry)
{
    DragPreparation* preparation = drags();
    return preparation ? preparation->prepared(ids, timeout, retry) : nullptr;
}

// Drops the item from both caches held here; with no preparation yet there is only the link data
// to remove.
void AppModel::forgetPayload(const QString& id)
{
    if (m_drags)
        m_drags->forget(id);
    m_linkMetaCache.remove(id);
}

} // namespace velmo
