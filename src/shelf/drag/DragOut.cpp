/*
 * Runs one drag of cards from press to outcome. prepare() asks for the payloads early, start()
 * settles the selection, builds the data and records what is dragged, moved() notices the pointer
 * leaving the shelf, and ended() resets that record and acts on the result. The drop action and
 * whether the pointer had left the shelf together decide between pasting, hiding and coming back.
 * start() and ended() belong in pairs, since the faded ids and the leftover text live in members
 * between them.
 */
#include "shelf/drag/DragOut.h"

#include "app/model/CopyPaste.h"
#include "app/model/HistoryList.h"
#include "app/model/MessageLine.h"
#include "capture/DirectPaste.h"
#include "capture/PasteStack.h"
#include "platform/AccessibilityTrust.h"
#include "platform/ApplicationInfo.h"
#include "platform/PrivateTempDir.h"
#include "shelf/drag/DragContent.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPointer>
#include <QUuid>
#include <utility>

namespace velmo {

DragOut::DragOut(Services services, DragOutHost& host, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_host(host)
{
}

void DragOut::prepare(const Clip& card)
{
    const QList<Clip> cards = DragContent::cardsFor(card, m_services.history.clips(), m_host.selectedIDs());
    m_services.paste.prepareDrag(idsOf(cards));
}

std::unique_ptr<QMimeData> DragOut::start(const Clip& card)
{
    m_host.cancelPendingCollapse();
    // Must come before cardsFor(), which reads the selection again: a press on an unselected card
    // then drags that card alone instead of the old selection.
    if (!m_host.selectedIDs().contains(card.id))
        m_host.selectOnly(card.id);
    const QList<Clip> cards = DragContent::cardsFor(card, m_services.history.clips(), m_host.selectedIDs());
    m_dragCount = int(cards.size());
    m_dragClips = cards;
    const QStringList ids = idsOf(cards);

    const auto prepared = m_services.paste.preparedDrag(ids, preparedWait, true);
    // Without a prepared drag only the cached payloads go, possibly fewer than the cards, and
    // `files` stays unset so that build() makes the items itself.
    const QList<ClipboardPayload> payloads = prepared ? prepared->payloads : m_services.paste.cachedPayloads(ids);
    if (payloads.size() < ids.size())
        m_services.line.announce(QString::fromLatin1(DragContent::stillLoading));
    std::optional<QList<ClipboardPayload::Item>> files;
    if (prepared)
        files = prepared->files;
    // The lambda runs only if build() needs a fresh folder. Its UUID name keeps this drag's files
    // apart from those of other drags.
    const DragContent::Built built = DragContent::build(
        payloads, int(ids.size()), files, [now = QDateTime::currentDateTimeUtc()]() -> std::optional<QString> {
            const auto root = CopyPaste::dragRoot();
            if (!root)
                return std::nullopt;
            DragPreparation::clearOldDragFolders(*root, now);
            return PrivateTempDir::subfolder(*root, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        });
    m_pendingDropText = built.leftoverText;
    m_pendingDropRich = built.rich;

    m_draggedIDs = QSet<QString>(ids.begin(), ids.end());
    // The pressed card is left out of the fading. The same set is kept for ended(), which needs it
    // to bring the other cards back.
    m_draggedIDs.remove(card.id);
    Q_EMIT cardsFaded(m_draggedIDs, true);
    m_draggingCards = true;
    Q_EMIT draggingChanged(true);
    return DragContent::mimeData(built.items, ids);
}

void DragOut::moved(QPoint global)
{
    // Once set, the flag stays until ended(), so the fade is requested once per drag and moving
    // back over the shelf does not undo it.
    if (m_services.demo || m_draggingOut)
        return;
    // With the frame's left edge at x = 100, a pointer at 96 still counts as inside and one at 95
    // as out.
    const QRect around = m_host.shelfFrame().adjusted(-shelfMargin, -shelfMargin, shelfMargin, shelfMargin);
    if (around.contains(global))
        return;
    m_draggingOut = true;
    Q_EMIT shelfFadeRequested(true);
}

void DragOut::ended(QPoint global, Qt::DropAction action)
{
    // Copied before the reset below, because the choice of outcome still needs both values after
    // the members are cleared.
    const bool wasOut = m_draggingOut;
    const QList<Clip> cards = m_dragClips;
    m_dragClips.clear();
    m_draggingOut = false;
    Q_EMIT cardsFaded(m_draggedIDs, false);
    m_draggedIDs.clear();
    m_draggingCards = false;
    Q_EMIT draggingChanged(false);
    Q_EMIT inputRestored();
    const std::optional<QString> leftover = std::exchange(m_pendingDropText, std::nullopt);
    const bool rich = std::exchange(m_pendingDropRich, false);

    const auto back = [this, wasOut] {
        if (wasOut)
            Q_EMIT shelfFadeRequested(false);
    };

    if (action == Qt::IgnoreAction && wasOut && !cards.isEmpty()) {
        // Qt reports a cancelled drag and a declined drop alike as IgnoreAction; a held Escape key
        // marks the cancel, which must not turn into a paste.
        if (m_services.windows && m_services.windows->escapeHeld()) {
            back();
            return;
        }
        const auto target = m_services.windows ? m_services.windows->windowAt(global) : std::nullopt;
        if (target && m_services.directPaste && m_services.directPaste->takesOneFilePerPaste(target->app)) {
            Q_EMIT logged(QStringLiteral("drop declined by %1: pasting %2 cards instead")
                              .arg(target->app.name.isEmpty() ? QStringLiteral("?") : target->app.name)
                              .arg(cards.size()));
            Q_EMIT pasteRequested(cards, target->app);
            return;
        }
        back();
        return;
    }

    if (action != Qt::IgnoreAction && wasOut) {
        Q_EMIT hideRequested();
        const auto target = m_services.windows ? m_services.windows->windowAt(global) : std::nullopt;
        if (!target)
            return;
        // `windows` cannot be null here, since a target is only found through it.
        m_services.windows->activate(*target);
        // The offer comes last because it has an effect: it is made only when there is text and
        // the target qualifies.
        if (!leftover || !DragContent::offersDroppedText(target->app.identifier, rich)
            || !m_services.paste.offerDroppedText(*leftover))
            return;
        if (m_services.trust && m_services.trust->isTrusted() && isChromium(target->app)) {
            Q_EMIT logged(
                QStringLiteral("drop into Chromium app: pasting leftover text (%1 chars)").arg(leftover->size()));
            pasteLeftover(*target, *leftover);
        } else {
            Q_EMIT textDropped(*leftover);
        }
        return;
    }
    back();
}

bool DragOut::isChromium(const RunningApplication& app)
{
    // The check goes by the directory of the running executable, so /opt/app/bin/run is judged by
    // /opt/app/bin. A missing pid, service or path counts as not Chromium.
    if (app.pid <= 0 || !m_services.info || !m_services.directPaste)
        return false;
    const auto exe = m_services.info->executablePath(app.pid);
    return exe && m_services.directPaste->isChromium(QFileInfo(*exe).absolutePath());
}

void DragOut::pasteLeftover(const WindowStack::Window& target, const QString&)
{
    // The application is captured by value because `target` is a reference that may be gone when
    // the delay ends. Trust is tested again then, as it can be withdrawn in the meantime.
    m_services.scheduler.after(chromiumPasteDelay, this, [this, app = target.app] {
        AccessibilityTrust* trust = m_services.trust;
        if (!trust || !trust->isTrusted() || !m_services.directPaste)
            return;
        m_services.directPaste->paste(app, 0, Scheduler::Duration { 0 }, [trust] { return trust->isTrusted(); });
    });
}

} // namespace velmo
