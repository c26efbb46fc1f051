/*
 * Carries out the user's changes to items and pinboards. Each method sends the change to the
 * store, or takes a ClosedStore reply when there is none, and continues on the GUI thread: a
 * failure goes to the maintenance part, a success first brings caches, reminders and text
 * shortcuts into line where the change touches them and then refreshes the history list. The list
 * is never edited here directly; what the user sees comes from that refresh. Callbacks capture ids
 * and names by value, since the caller's items may be gone when the store answers.
 */
#include "app/model/ItemEdits.h"

#include "app/model/ClosedStore.h"
#include "app/model/CopyPaste.h"
#include "app/model/HistoryList.h"
#include "app/model/ItemReminders.h"
#include "app/model/MessageLine.h"
#include "app/model/ModelBasis.h"
#include "app/model/StoreMaintenance.h"
#include "app/model/TextShortcuts.h"
#include "app/services/ReminderCenter.h"
#include "platform/FutureReply.h"
#include "store/HistoryStore.h"

#include <QSet>
#include <algorithm>

namespace velmo {

namespace {
    // "1 <one>" or "<n> <many>": the singular for exactly one, the plural for every other count.
    QString itemEditsCounted(int n, const QString& one, const QString& many)
    {
        return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
    }
} // namespace

ItemEdits::ItemEdits(ModelBasis& basis, Parts parts, QObject* parent)
    : QObject(parent)
    , m_basis(basis)
    , m_parts(parts)
{
}

// --- Saving, deleting and clearing -------------------------------------------------------------------------

void ItemEdits::toggleSaved(const Clip& item) { setSaved({ item }, !item.saved); }

// One call covers the whole selection, so all its items get the same state whatever each had
// before.
void ItemEdits::setSaved(const QList<Clip>& items, bool saved)
{
    HistoryStore* store = m_basis.store();
    auto reply = store ? store->setSaved(idsOf(items), saved) : ClosedStore::reply<void>();
    whenReady(std::move(reply), this, [this](const StoreResult<void>& result) {
        if (!result) {
            m_parts.maintenance.report(result.error());
            return;
        }
        // Neither debounced nor from the start: the list is read again at once and keeps the
        // length the user has paged to.
        m_parts.history.refresh(false, false);
    });
}

void ItemEdits::remove(const QList<Clip>& items)
{
    const QStringList ids = idsOf(items);
    // Taken from the caller's items now, because after the deletion the store can no longer tell
    // which of them had a shortcut.
    const bool hadShortcut
        = std::any_of(items.cbegin(), items.cend(), [](const Clip& item) { return item.abbreviation.has_value(); });
    HistoryStore* store = m_basis.store();
    auto reply = store ? store->remove(ids) : ClosedStore::reply<void>();
    whenReady(std::move(reply), this, [this, ids, hadShortcut](const StoreResult<void>& result) {
        // The order matters: reminders and cached contents of the deleted items go first, so that
        // none of them is left when the refreshed list appears.
        if (result) {
            // Every deleted item's reminder goes, whether or not the caller's copy of the item showed one.
            if (ReminderCenter* center = m_parts.reminders.center())
                for (const QString& id : ids)
                    center->cancel(id);
            for (const QString& id : ids)
                m_parts.payloads.forgetPayload(id);
            m_parts.history.refresh(false, false);
        } else {
            m_parts.maintenance.report(result.error());
        }
        // Outside the branches, so the shortcuts are read again after a failed deletion too and
        // match whatever the store holds.
        if (hadShortcut)
            m_parts.shortcuts.reloadSnippets();
    });
}

// Gets only a number back, not the ids of the erased items, so the caches are cleared as a whole
// where remove() forgets item by item.
void ItemEdits::eraseHistory()
{
    HistoryStore* store = m_basis.store();
    auto reply = store ? store->eraseHistory() : ClosedStore::reply<int>();
    whenReady(std::move(reply), this, [this](const StoreResult<int>& result) {
        if (!result) {
            m_parts.maintenance.report(result.error());
            return;
        }
        m_parts.payloads.clearCaches();
        m_parts.line.setMessage(
            QStringLiteral("Erased ") + itemEditsCounted(*result, QStringLiteral("item"), QStringLiteral("items")));
        m_parts.history.refresh(false, false);
    });
}

// Deletes the items of one kind, or of every kind when `kind` is empty, and tells how many went
// and what was kept. Two replies are chained: the kept counts are needed to word the message, the
// deleted count to know that the clear succeeded.
void ItemEdits::clear(std::optional<ClipKind> kind, bool codeOnly, const Noun& noun, bool includeKept)
{
    HistoryStore* store = m_basis.store();
    // Checked at the start because two store calls follow; a single report then covers both.
    if (!store) {
        m_parts.maintenance.report(ClosedStore::error());
        return;
    }
    // The kept counts and the clear are queued back to back, so that nothing of this program's own runs
    // between them; the deleted count is what the clear's one statement removed.
    auto keptReply = includeKept ? QtFuture::makeReadyFuture(StoreResult<KeptItems>(KeptItems {}))
                                 : store->keptItems(kind, codeOnly);
    auto clearReply = store->clear(kind, codeOnly, includeKept);
    // The lambda is mutable because the clear's future is moved on into the inner wait.
    whenReady(
        std::move(keptReply), this, [this, clearReply, noun, includeKept](const StoreResult<KeptItems>& kept) mutable {
            if (!kept) {
                m_parts.maintenance.report(kept.error());
                return;
            }
            whenReady(std::move(clearReply), this,
                [this, noun, includeKept, keptCounts = *kept](const StoreResult<int>& deleted) {
                    if (!deleted) {
                        m_parts.maintenance.report(deleted.error());
                        return;
                    }
                    m_parts.payloads.clearCaches();
                    // With the nouns "link" and "links", 12 deleted and 3 saved items kept, the
                    // message reads "Deleted 12 links · kept 3 saved".
                    QString text = QStringLiteral("Deleted ") + itemEditsCounted(*deleted, noun.one, noun.many);
                    if (keptCounts.total >= 1)
                        text += QStringLiteral(" \u00b7 kept ") + keptDescription(keptCounts);
                    m_parts.line.setMessage(text);
                    ReminderCenter* center = m_parts.reminders.center();
                    // Items with a reminder or a shortcut count as kept, so without `includeKept`
                    // there is nothing to withdraw or reload. The store is asked for again because
                    // it may have closed while the clear ran.
                    if (!includeKept || !center || !m_basis.store()) {
                        if (includeKept)
                            m_parts.shortcuts.reloadSnippets();
                        m_parts.history.refresh(false, false);
                        return;
                    }
                    // Reminders of deleted items are withdrawn; a failed read is told, and the list is
                    // refreshed all the same, since the items are gone.
                    whenReady(m_basis.store()->reminders(), this,
                        [this, center](const StoreResult<QHash<QString, QDateTime>>& remaining) {
                            if (remaining) {
                                const QList<QString> keys = remaining->keys();
                                center->cancelAllBut(QSet<QString>(keys.cbegin(), keys.cend()));
                            } else {
                                m_parts.maintenance.report(remaining.error());
                            }
                            m_parts.shortcuts.reloadSnippets();
                            m_parts.history.refresh(false, false);
                        });
                });
        });
}

// Tells beforehand what clear() would delete and keep. Failures are not reported: a count that
// can't be read becomes 0, and unreadable kept items become empty counts.
QFuture<ItemEdits::ClearableCount> ItemEdits::clearableCount(std::optional<ClipKind> kind, bool codeOnly)
{
    HistoryStore* store = m_basis.store();
    if (!store)
        return QtFuture::makeReadyFuture(ClearableCount {});
    // Both queries are queued before either is waited for, so the second doesn't lose a trip
    // through the GUI thread.
    auto counts = store->clearableCount(kind, codeOnly);
    auto kept = store->keptItems(kind, codeOnly);
    return continueOn(std::move(counts), this, [this, kept](const StoreResult<std::pair<int, int>>& deletable) {
        const int n = deletable ? deletable->first : 0;
        // The inner continuation makes this a future within a future; unwrap() below turns it into
        // the plain one that is returned.
        return continueOn(kept, this, [n](const StoreResult<KeptItems>& items) {
            return ClearableCount { n, items ? *items : KeptItems {} };
        });
    }).unwrap();
}

// Names only the reasons that occur, joined as in a sentence: 2 saved, 1 pinned and 1 reminder
// give "2 saved, 1 pinned and 1 with a reminder".
QString ItemEdits::keptDescription(const KeptItems& kept)
{
    QStringList parts;
    if (kept.saved >= 1)
        parts.append(QString::number(kept.saved) + QStringLiteral(" saved"));
    if (kept.pinned >= 1)
        parts.append(QString::number(kept.pinned) + QStringLiteral(" pinned"));
    if (kept.reminders >= 1)
        parts.append(QString::number(kept.reminders) + QStringLiteral(" with a reminder"));
    if (kept.shortcuts >= 1)
        parts.append(QString::number(kept.shortcuts) + QStringLiteral(" with a text shortcut"));
    // With no reason to name, the bare total is used, so the message still has a number after
    // "kept".
    if (parts.isEmpty())
        return QString::number(kept.total);
    if (parts.size() == 1)
        return parts.first();
    // Taken off before the rest is joined, so that it follows "and" and not another comma.
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// Answers true once the store has the new text. The list refresh has only been started by then, so
// the caller can't rely on the listed item being up to date.
QFuture<bool> ItemEdits::replaceText(const Clip& item, const QString& text)
{
    HistoryStore* store = m_basis.store();
    auto reply = store ? store->replaceText(item.id, text) : ClosedStore::reply<void>();
    return continueOn(std::move(reply), this,
        [this, id = item.id, hadShortcut = item.abbreviation.has_value()](const StoreResult<void>& result) {
            if (!result) {
                m_parts.maintenance.report(result.error());
                return false;
            }
            // A drag or paste that follows must not carry the old text, so the cached payload goes
            // before the list is refreshed.
            m_parts.payloads.forgetPayload(id);
            m_parts.history.refresh(false, false);
            // The text is what the shortcut expands to, so the shortcuts have to be read again
            // when the item has one.
            if (hadShortcut)
                m_parts.shortcuts.reloadSnippets();
            return true;
        });
}

// --- Pinboards ---------------------------------------------------------------------------------------------

QFuture<Board> ItemEdits::createBoard(const QString& name, int color, const QList<Clip>& pinning)
{
    HistoryStore* store = m_basis.store();
    auto reply = store ? store->createBoard(name, color) : ClosedStore::reply<Board>();
    // Unanswered, the promise goes with the continuation that holds it and the future ends cancelled.
    auto made = std::make_shared<QPromise<Board>>();
    made->start();
    // Taken now, because the promise is moved into the callback below.
    QFuture<Board> answer = made->future();
    whenReady(std::move(reply), this,
        [this, ids = idsOf(pinning), made = std::move(made)](const StoreResult<Board>& created) {
            if (!created) {
                m_parts.maintenance.report(created.error());
                return;
            }
            // Copied, since the reply is only a reference here and `finish` may run after another
            // store call.
            const Board board = *created;
            // Shared by the paths with and without pinning. The caller gets the pinboard last,
            // when everything asked for is in the store and the refresh is under way.
            auto finish = [this, board, made] {
                m_parts.history.refresh(false, false);
                made->addResult(board);
                made->finish();
            };
            // With nothing to pin, or a store closed in the meantime, the pinboard itself exists
            // already and is answered as it is.
            if (ids.isEmpty() || !m_basis.store()) {
                finish();
                return;
            }
            // Needs the id the store gave the new pinboard, so it can't be queued together with
            // the creation. All items get the same pin time.
            whenReady(m_basis.store()->pin(ids, board.id, m_basis.now()), this,
                [this, finish](const StoreResult<void>& pinned) {
                    if (!pinned) {
                        m_parts.maintenance.report(pinned.error());
                        return;
                    }
                    finish();
                });
        });
    return answer;
}

// Name and colour are always written together, so a caller that changes one passes the other
// unchanged.
void ItemEdits::updateBoard(const Board& board, const QString& name, int color)
{
    HistoryStore* store = m_basis.store();
    auto reply = store ? store->updateBoard(board.id, name, color) : ClosedStore::reply<void>();
    whenReady(std::move(reply), this, [this](const StoreResult<void>& result) {
        if (!result) {
            m_parts.maintenance.report(result.error());
            return;
        }
        // The refresh reads the pinboards as well as the rows, which is how the new name and
        // colour reach the screen.
        m_parts.history.refresh(false, false);
    });
}

void ItemEdits::deleteBoard(const Board& board)
{
    HistoryStore* store = m_basis.store();
    auto reply = store ? store->deleteBoard(board.id) : ClosedStore::reply<void>();
    whenReady(std::move(reply), this, [this](const StoreResult<void>& result) {
        if (!result) {
            m_parts.maintenance.report(result.error());
            return;
        }
        // If the deleted pinboard is the one on screen, the history list notices during this
        // refresh that it is gone and shows everything instead.
        m_parts.history.refresh(false, false);
    });
}

// Takes ids, not items, since nothing else about an item is needed to pin it. One time is used for
// the whole call.
void ItemEdits::pin(const QStringList& ids, const Board& board)
{
    HistoryStore* store = m_basis.store();
    auto reply = store ? store->pin(ids, board.id, m_basis.now()) : ClosedStore::reply<void>();
    whenReady(std::move(reply), this, [this](const StoreResult<void>& result) {
        if (!result) {
            m_parts.maintenance.report(result.error());
            return;
        }
        m_parts.history.refresh(false, false);
    });
}

// Removes the items from this one pinboard; no cached contents are dropped, because the items
// themselves don't change.
void ItemEdits::unpin(const QList<Clip>& items, const Board& board)
{
    HistoryStore* store = m_basis.store();
    auto reply = store ? store->unpin(idsOf(items), board.id) : ClosedStore::reply<void>();
    whenReady(std::move(reply), this, [this](const StoreResult<void>& result) {
        if (!result) {
            m_parts.maintenance.report(result.error());
            return;
        }
        m_parts.history.refresh(false, false);
    });
}

// Empties the pinboard without deleting it. The store answers with the number of items removed,
// which the message needs.
void ItemEdits::unpinAll(const Board& board)
{
    HistoryStore* store = m_basis.store();
    auto reply = store ? store->unpinAll(board.id) : ClosedStore::reply<int>();
    // The name is copied for the message, as `board` is the caller's and may be gone by then.
    // Three items on "Work" give "Removed 3 items from Work".
    whenReady(std::move(reply), this, [this, name = board.name](const StoreResult<int>& result) {
        if (!result) {
            m_parts.maintenance.report(result.error());
            return;
        }
        m_parts.line.setMessage(QStringLiteral("Removed ")
            + itemEditsCounted(*result, QStringLiteral("item"), QStringLiteral("items")) + QStringLiteral(" from ")
            + name);
        m_parts.history.refresh(false, false);
    });
}

} // namespace velmo
