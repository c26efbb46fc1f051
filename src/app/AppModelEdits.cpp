// The model's operations that change or remove stored items: saving, deleting and clearing, pinboards, text
// shortcuts, reminders, the permissions summary and paste in sequence.
#include "app/AppModel.h"

#include "app/FutureReply.h"
#include "app/Preferences.h"
#include "app/ReminderCenter.h"
#include "capture/PasteStack.h"
#include "capture/SnippetExpander.h"
#include "model/TextScan.h"
#include "platform/AccessibilityTrust.h"
#include "platform/PlatformTexts.h"
#include "store/HistoryStore.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace velmo {

namespace {
    // "1 <one>" or "<n> <many>": the singular for exactly one, the plural for every other count.
    QString counted(int n, const QString& one, const QString& many)
    {
        // Zero takes the plural as well: 0 gives "0 items", 1 gives "1 item" and 2 gives "2
        // items".
        return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
    }

    // A future that has already failed with `error`, for operations that cannot reach the store.
    template <typename T> QFuture<StoreResult<T>> failed(const StoreError& error)
    {
        // The future is ready at once, so a caller can pass it to whenReady like a real store
        // reply, and the error lands in the same branch as a failed query.
        return QtFuture::makeReadyFuture(StoreResult<T>(tl::unexpected(error)));
    }

    // Stands in for the store's own error whenever m_store is null.
    StoreError closed() { return StoreError::sqlite(QStringLiteral("Database closed")); }

    // The short name a paste step carries. A link title wins only when it is present and not
    // empty; otherwise the item's own title is used, cut to a prefix of 40.
    QString labelOf(const Clip& item)
    {
        const QString source = item.linkTitle && !item.linkTitle->isEmpty() ? *item.linkTitle : item.title;
        return TextScan::graphemePrefix(source, 40);
    }
} // namespace

// --- Saving, deleting and clearing -------------------------------------------------------------------------

void AppModel::toggleSaved(const Clip& item) { setSaved({ item }, !item.saved); }

// Gives the same flag to each item in the list, whatever its present state. toggleSaved is the
// one-item case, and passes the opposite of what the caller's copy shows.
void AppModel::setSaved(const QList<Clip>& items, bool saved)
{
    // Both arms yield the same future type, so a closed store needs no path of its own: its error
    // is reported below like any other. Most operations here begin this way.
    auto reply = m_store ? m_store->setSaved(idsOf(items), saved) : failed<void>(closed());
    whenReady(std::move(reply), this, [this](const StoreResult<void>& result) {
        if (!result) {
            report(result.error());
            return;
        }
        refresh(false, false);
    });
}

void AppModel::remove(const QList<Clip>& items)
{
    // Taken now because the reply arrives later, when the caller's list may no longer exist; the
    // callback works from the ids alone.
    const QStringList ids = idsOf(items);
    // Once the rows are gone the store cannot tell which items had a shortcut, so this is noted
    // from the caller's copies beforehand.
    const bool hadShortcut
        = std::any_of(items.cbegin(), items.cend(), [](const Clip& item) { return item.abbreviation.has_value(); });
    auto reply = m_store ? m_store->remove(ids) : failed<void>(closed());
    whenReady(std::move(reply), this, [this, ids, hadShortcut](const StoreResult<void>& result) {
        if (result) {
            // Every deleted item's reminder goes, whether or not the caller's copy of the item showed one.
            if (m_reminders)
                for (const QString& id : ids)
                    m_reminders->cancel(id);
            // Payloads are forgotten only after the store has confirmed the delete, so a failed
            // delete leaves them in place.
            for (const QString& id : ids)
                forgetPayload(id);
            refresh(false, false);
        } else {
            report(result.error());
        }
        // Runs after success and failure alike, so the snippets in memory are read again from the
        // store whichever way the delete went.
        if (hadShortcut)
            reloadSnippets();
    });
}

void AppModel::eraseHistory()
{
    auto reply = m_store ? m_store->eraseHistory() : failed<int>(closed());
    whenReady(std::move(reply), this, [this](const StoreResult<int>& result) {
        if (!result) {
            report(result.error());
            return;
        }
        // Comes before the refresh, so that the list is rebuilt without details cached for erased
        // items.
        clearCaches();
        setMessage(QStringLiteral("Erased ") + counted(*result, QStringLiteral("item"), QStringLiteral("items")));
        refresh(false, false);
    });
}

// Works as a chain of replies: the kept counts, then the deleted count, then, if kept items were
// included, the reminders that remain. The message needs the first two together, which is why the
// callbacks are nested.
void AppModel::clear(std::optional<ClipKind> kind, bool codeOnly, const Noun& noun, bool includeKept)
{
    // Tested up front, unlike in the single-call operations, because two store calls follow and
    // one closed error is enough.
    if (!m_store) {
        report(closed());
        return;
    }
    // The kept counts and the clear are queued back to back, so that nothing of this program's own runs
    // between them; the deleted count is what the clear's one statement removed.
    auto keptReply = includeKept ? QtFuture::makeReadyFuture(StoreResult<KeptItems>(KeptItems {}))
                                 : m_store->keptItems(kind, codeOnly);
    // Started here rather than inside the callback below; the callback only waits for its result.
    // Moving the call inside would let other work of the program slip in between the count and the
    // delete.
    auto clearReply = m_store->clear(kind, codeOnly, includeKept);
    whenReady(
        std::move(keptReply), this, [this, clearReply, noun, includeKept](const StoreResult<KeptItems>& kept) mutable {
            if (!kept) {
                report(kept.error());
                return;
            }
            whenReady(std::move(clearReply), this,
                [this, noun, includeKept, keptCounts = *kept](const StoreResult<int>& deleted) {
                    if (!deleted) {
                        report(deleted.error());
                        return;
                    }
                    clearCaches();
                    // With the noun "link"/"links", 3 deleted, 2 saved and 1 pinned kept, the text
                    // reads "Deleted 3 links · kept 2 saved and 1 pinned".
                    QString text = QStringLiteral("Deleted ") + counted(*deleted, noun.one, noun.many);
                    if (keptCounts.total >= 1)
                        text += QStringLiteral(" \u00b7 kept ") + keptDescription(keptCounts);
                    setMessage(text);
                    // Items with a reminder or a text shortcut are among the kept ones, so a clear
                    // that spares them has no reminders to withdraw and no snippets to reload. The
                    // pointers are tested again because this runs later than the check at the top.
                    if (!includeKept || !m_reminders || !m_store) {
                        if (includeKept)
                            reloadSnippets();
                        refresh(false, false);
                        return;
                    }
                    // Reminders of deleted items are withdrawn; a failed read is told, and the list is
                    // refreshed all the same, since the items are gone.
                    whenReady(
                        m_store->reminders(), this, [this](const StoreResult<QHash<QString, QDateTime>>& remaining) {
                            if (remaining) {
                                // The keys are the ids that still have a stored reminder.
                                // Cancelling everything outside this set avoids having to know
                                // which ids the clear removed.
                                const QList<QString> keys = remaining->keys();
                                m_reminders->cancelAllBut(QSet<QString>(keys.cbegin(), keys.cend()));
                            } else {
                                report(remaining.error());
                            }
                            reloadSnippets();
                            refresh(false, false);
                        });
                });
        });
}

// Answers through done, never as a return value. Errors are not reported here: a failed query
// simply counts as nothing.
void AppModel::clearableCount(
    std::optional<ClipKind> kind, bool codeOnly, QObject* context, std::function<void(ClearableCount)> done)
{
    if (!m_store) {
        // Even with no store the answer comes from the event loop, so done never runs inside this
        // call and callers see the same order of events as with a real query. The timer does not
        // fire if context is destroyed first.
        QTimer::singleShot(0, context, [done = std::move(done)] { done(ClearableCount {}); });
        return;
    }
    auto counts = m_store->clearableCount(kind, codeOnly);
    // Both queries are queued before either is waited for; the callbacks then collect them in
    // turn.
    auto kept = m_store->keptItems(kind, codeOnly);
    whenReady(std::move(counts), context,
        [context, kept, done = std::move(done)](const StoreResult<std::pair<int, int>>& deletable) mutable {
            // Only the first number of the pair is used here.
            const int n = deletable ? deletable->first : 0;
            whenReady(std::move(kept), context, [n, done = std::move(done)](const StoreResult<KeptItems>& items) {
                done(ClearableCount { n, items ? *items : KeptItems {} });
            });
        });
}

// Lists only the groups that are not zero, in a fixed order. Saved 2, pinned 1, reminders 0 and
// shortcuts 3 give "2 saved, 1 pinned and 3 with a text shortcut".
QString AppModel::keptDescription(const KeptItems& kept)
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
    // With no group to name, the bare total still completes the caller's sentence.
    if (parts.isEmpty())
        return QString::number(kept.total);
    if (parts.size() == 1)
        return parts.first();
    // Taking the last part off first leaves the rest to be joined by commas; with two parts the
    // join has one element, which gives "2 saved and 1 pinned".
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

void AppModel::unpinAll(const Board& board)
{
    auto reply = m_store ? m_store->unpinAll(board.id) : failed<int>(closed());
    // The name is copied into the callback because board is only a reference and may be gone when
    // the reply arrives.
    whenReady(std::move(reply), this, [this, name = board.name](const StoreResult<int>& result) {
        if (!result) {
            report(result.error());
            return;
        }
        setMessage(QStringLiteral("Removed ") + counted(*result, QStringLiteral("item"), QStringLiteral("items"))
            + QStringLiteral(" from ") + name);
        refresh(false, false);
    });
}

// The completion, if there is one, hears the outcome either way: false after the error is
// reported, true once the model has been brought up to date.
void AppModel::replaceText(const Clip& item, const QString& text, std::function<void(bool)> completion)
{
    auto reply = m_store ? m_store->replaceText(item.id, text) : failed<void>(closed());
    whenReady(std::move(reply), this,
        [this, id = item.id, hadShortcut = item.abbreviation.has_value(), completion = std::move(completion)](
            const StoreResult<void>& result) {
            if (!result) {
                report(result.error());
                if (completion)
                    completion(false);
                return;
            }
            // A payload held for this id would still carry the old text, so it is dropped before
            // the list is refreshed.
            forgetPayload(id);
            refresh(false, false);
            // The item's snippet is read again so that its shortcut follows the new text.
            if (hadShortcut)
                reloadSnippets();
            if (completion)
                completion(true);
        });
}

void AppModel::clearCaches() { m_linkMetaCache.clear(); }

// --- Pinboards ---------------------------------------------------------------------------------------------

void AppModel::createBoard(
    const QString& name, int color, const QList<Clip>& pinning, std::function<void(const Board&)> completion)
{
    // Creating and pinning are two store calls, the second needing the id the first returns. The
    // completion runs only when the board exists and the pins, if any were asked for, are stored;
    // a failure of either step is reported instead.
    auto reply = m_store ? m_store->createBoard(name, color) : failed<Board>(closed());
    whenReady(std::move(reply), this,
        [this, ids = idsOf(pinning), completion = std::move(completion)](const StoreResult<Board>& created) {
            if (!created) {
                report(created.error());
                return;
            }
            const Board board = *created;
            // The common ending of both paths, with the board copied in because the reply it came
            // from does not outlive the callback.
            auto finish = [this, board, completion] {
                refresh(false, false);
                if (completion)
                    completion(board);
            };
            // With nothing to pin, the new board alone is the whole result.
            if (ids.isEmpty() || !m_store) {
                finish();
                return;
            }
            whenReady(m_store->pin(ids, board.id, now()), this, [this, finish](const StoreResult<void>& pinned) {
                if (!pinned) {
                    report(pinned.error());
                    return;
                }
                finish();
            });
        });
}

void AppModel::updateBoard(const Board& board, const QString& name, int color)
{
    auto reply = m_store ? m_store->updateBoard(board.id, name, color) : failed<void>(closed());
    whenReady(std::move(reply), this, [this](const StoreResult<void>& result) {
        if (!result) {
            report(result.error());
            return;
        }
        refresh(false, false);
    });
}

void AppModel::deleteBoard(const Board& board)
{
    auto reply = m_store ? m_store->deleteBoard(board.id) : failed<void>(closed());
    whenReady(std::move(reply), this, [this](const StoreResult<void>& result) {
        if (!result) {
            report(result.error());
            return;
        }
        refresh(false, false);
    });
}

// Takes bare ids, where unpin takes clips; the time passed along is the moment of pinning.
void AppModel::pin(const QStringList& ids, const Board& board)
{
    auto reply = m_store ? m_store->pin(ids, board.id, now()) : failed<void>(closed());
    whenReady(std::move(reply), this, [this](const StoreResult<void>& result) {
        if (!result) {
            report(result.error());
            return;
        }
        refresh(false, false);
    });
}

void AppModel::unpin(const QList<Clip>& items, const Board& board)
{
    auto reply = m_store ? m_store->unpin(idsOf(items), board.id) : failed<void>(closed());
    whenReady(std::move(reply), this, [this](const StoreResult<void>& result) {
        if (!result) {
            report(result.error());
            return;
        }
        refresh(false, false);
    });
}

// --- Text shortcuts ----------------------------------------------------------------------------------------

QList<Clip> AppModel::inCopyOrder(QList<Clip> items)
{
    // Oldest copy first. The sort is stable, so items with equal times keep the order they were
    // given in: A 10:05, B 10:01, C 10:05 becomes B, A, C. The list is a copy, so the caller's own
    // order is untouched.
    std::stable_sort(
        items.begin(), items.end(), [](const Clip& a, const Clip& b) { return a.lastCopied < b.lastCopied; });
    return items;
}

// Counts from the snippets in memory, without asking the store. If clips a and b both use "sig"
// and a is excluded, the answer is 1. The abbreviation must match exactly, case included.
int AppModel::shortcutUsers(const QString& abbreviation, const QSet<QString>& excluding)
{
    return int(std::count_if(m_snippets.cbegin(), m_snippets.cend(), [&](const Snippet& snippet) {
        return snippet.abbreviation == abbreviation && !excluding.contains(snippet.clipID);
    }));
}

// Unlike the other operations, a failure is not reported by the model but handed to the completion
// as text, so the caller can show it; an empty optional means success.
void AppModel::setShortcut(const QString& abbreviation, const QList<Clip>& items, SetShortcutCompletion completion)
{
    auto reply = m_store ? m_store->setShortcut(abbreviation, idsOf(inCopyOrder(items))) : failed<void>(closed());
    whenReady(std::move(reply), this, [this, completion = std::move(completion)](const StoreResult<void>& result) {
        if (!result) {
            if (completion)
                completion(result.error().errorDescription());
            return;
        }
        refresh(false, false);
        reloadSnippets();
        // Comes after the reload has been asked for, and only when the shortcut was really stored.
        enableTextShortcuts();
        if (completion)
            completion(std::nullopt);
    });
}

void AppModel::removeAllShortcuts()
{
    auto reply = m_store ? m_store->removeAllShortcuts() : failed<int>(closed());
    whenReady(std::move(reply), this, [this](const StoreResult<int>& result) {
        if (!result) {
            report(result.error());
            return;
        }
        setMessage(QStringLiteral("Removed ")
            + counted(*result, QStringLiteral("text shortcut"), QStringLiteral("text shortcuts")));
        refresh(false, false);
        reloadSnippets();
    });
}

// Removes one shortcut per store reply and calls itself with the rest. For a, b, c it removes a,
// then b, then c, and the empty list ends the chain, so refresh and reload run once instead of
// three times. A failure stops the chain and leaves the later ids alone.
void AppModel::removeShortcuts(const QStringList& clipIDs)
{
    if (clipIDs.isEmpty()) {
        refresh(false, false);
        reloadSnippets();
        return;
    }
    // The parameter is const, so a copy is shortened; the callback keeps it until this removal is
    // confirmed.
    QStringList rest = clipIDs;
    const QString id = rest.takeFirst();
    auto reply = m_store ? m_store->removeShortcut(id) : failed<void>(closed());
    whenReady(std::move(reply), this, [this, rest](const StoreResult<void>& result) {
        if (!result) {
            report(result.error());
            return;
        }
        removeShortcuts(rest);
    });
}

// --- Reminders ---------------------------------------------------------------------------------------------

QString AppModel::notificationsRefused()
{
    return QStringLiteral("Allow notifications for Velmo in ") + PlatformTexts::notificationSettings()
        + QStringLiteral(" \u2192 Notifications to use reminders.");
}

void AppModel::attachReminders(ReminderCenter* reminders)
{
    // Null is accepted: remind then answers with the notifications message, and the other
    // operations pass over reminders.
    m_reminders = reminders;
    if (m_reminders)
        connect(m_reminders, &ReminderCenter::fired, this, &AppModel::reminderFired);
}

// Every stored reminder is set again; one that fell due while the program was not running is shown now. A
// reminder that has been shown loses its row, so it is shown once.
void AppModel::restoreReminders()
{
    if (!m_store || !m_reminders || m_demo)
        return;
    // One instant is taken for the whole batch, so that the time the query takes does not change
    // which reminders count as due.
    const QDateTime at = now();
    // Asking from 1970 rather than from now brings in the overdue reminders too, which the loop
    // below has to show.
    whenReady(m_store->upcomingReminders(QDateTime::fromSecsSinceEpoch(0, Qt::UTC)), this,
        [this, at](const StoreResult<QList<UpcomingReminder>>& result) {
            if (!result)
                return;
            for (const UpcomingReminder& reminder : *result) {
                // A reminder due exactly now counts as fallen due: with the time at 09:00, one for
                // 09:00 is shown and one for 09:01 is set again.
                if (reminder.due > at)
                    m_reminders->restore(reminder.id, reminder.title, reminder.source, reminder.due);
                else
                    m_reminders->fire(reminder.id, reminder.title, reminder.source);
            }
        });
}

void AppModel::reminderFired(const QString& id)
{
    if (!m_store)
        return;
    // Clearing the row is what keeps a shown reminder from being shown again by restoreReminders
    // at the next start.
    whenReady(m_store->clearReminder(id), this, [this](const StoreResult<void>& result) {
        if (result)
            refresh(false, false);
    });
}

// The reminder is scheduled first and stored second. A refusal therefore leaves no row behind, and
// a row that cannot be written takes the scheduled reminder back.
void AppModel::remind(const Clip& item, const QDateTime& at)
{
    if (!m_reminders) {
        setMessage(notificationsRefused());
        Q_EMIT changed();
        return;
    }
    // The same choice of title as labelOf, but at full length.
    const QString title = item.linkTitle && !item.linkTitle->isEmpty() ? *item.linkTitle : item.title;
    // The scheduling answer may arrive after the model has been destroyed, and nothing else ties
    // that callback to the model's lifetime, so it goes through a guarded pointer.
    QPointer<AppModel> self(this);
    m_reminders->schedule(item.id, title, item.source, at, [self, id = item.id, at](bool scheduled) {
        if (!self)
            return;
        if (!scheduled) {
            self->setMessage(notificationsRefused());
            Q_EMIT self->changed();
            return;
        }
        auto reply = self->m_store ? self->m_store->setReminder(id, at) : failed<bool>(closed());
        whenReady(std::move(reply), self.data(), [self, id](const StoreResult<bool>& stored) {
            // Two outcomes end here: the store failed, or it answered false because no row was
            // set. Only the first has an error to report; the second refreshes the list so that it
            // matches the store.
            if (!stored || !*stored) {
                // A reminder with no row would fire for an item the history no longer shows.
                self->m_reminders->cancel(id);
                if (!stored)
                    self->report(stored.error());
                else
                    self->refresh(false, false);
                return;
            }
            self->refresh(false, false);
        });
    });
}

void AppModel::cancelReminder(const Clip& item)
{
    // Withdrawn before the store is asked, so that it cannot go off while the reply is pending,
    // and it stays withdrawn even if clearing the row fails.
    if (m_reminders)
        m_reminders->cancel(item.id);
    auto reply = m_store ? m_store->clearReminder(item.id) : failed<void>(closed());
    whenReady(std::move(reply), this, [this](const StoreResult<void>& result) {
        if (!result) {
            report(result.error());
            return;
        }
        refresh(false, false);
    });
}

// --- Permissions and paste in sequence ---------------------------------------------------------------------

// The clipboard is always readable on this platform, so only Accessibility can be missing.
QList<MissingPermission> AppModel::missingPermissions() const
{
    // Demo mode and a granted permission both mean there is nothing to ask for.
    if (m_demo || m_trust.isTrusted())
        return {};
    QStringList features;
    if (m_sequenceWanted)
        features.append(QStringLiteral("Paste in Sequence"));
    // Both conditions matter: shortcuts that are switched on but not yet defined need no
    // permission.
    if (m_prefs.snippets() && !m_snippets.isEmpty())
        features.append(QStringLiteral("text shortcuts"));
    if (m_directPaste)
        features.append(QStringLiteral("pasting directly into apps"));
    // The permission is called missing only when some feature in use needs it, so a user of none
    // of them is not asked.
    if (features.isEmpty())
        return {};
    return { MissingPermission { MissingPermission::Kind::accessibility, features } };
}

void AppModel::startStack(const QList<Clip>& items, std::function<void(bool)> completion)
{
    // Sorted oldest first, so the steps follow the order in which the items were copied, whatever
    // order they were selected in.
    readStackItems(inCopyOrder(items), {}, std::move(completion));
}

// Reads the items' payloads one after another; an item that is gone is left out, while a failing read stops
// the whole sequence with the error.
void AppModel::readStackItems(QList<Clip> items, QList<PasteStep> steps, std::function<void(bool)> completion)
{
    // The end of the chain: the collected steps go to the stack, whose own answer tells the caller
    // whether the sequence started. The steps may be empty if every item was gone.
    if (items.isEmpty()) {
        const bool started = stack().start(steps);
        if (completion)
            completion(started);
        return;
    }
    const Clip item = items.takeFirst();
    auto reply = m_store ? m_store->payload(item.id) : failed<std::optional<ClipboardPayload>>(closed());
    // The callback is mutable so that the remaining items, the steps and the completion can be
    // moved on into the next call instead of copied for each item.
    whenReady(std::move(reply), this,
        [this, items = std::move(items), steps = std::move(steps), label = labelOf(item),
            completion = std::move(completion)](const StoreResult<std::optional<ClipboardPayload>>& result) mutable {
            if (!result) {
                report(result.error());
                if (completion)
                    completion(false);
                return;
            }
            // The result holds an optional: the first star reaches it and the second its payload.
            // With A, B and C where B is gone, B's empty optional adds no step and the sequence
            // becomes A, C.
            if (*result)
                steps.append(PasteStep { **result, label });
            readStackItems(std::move(items), std::move(steps), std::move(completion));
        });
}

} // namespace velmo
