/*
 * Keeps two records of a reminder in step: the one scheduled in the notification centre and the
 * row in the store. Setting one goes to the centre first and then to the store, and is undone in
 * the centre if the store does not take it. When the centre reports a reminder as fired, its row
 * is cleared. Outcomes reach the user through the message line, the maintenance report or a
 * reloaded list.
 */
#include "app/model/ItemReminders.h"

#include "app/model/ClosedStore.h"
#include "app/model/HistoryList.h"
#include "app/model/MessageLine.h"
#include "app/model/ModelBasis.h"
#include "app/model/StoreMaintenance.h"
#include "app/services/ReminderCenter.h"
#include "platform/FutureReply.h"
#include "platform/PlatformTexts.h"
#include "store/HistoryStore.h"

namespace velmo {

ItemReminders::ItemReminders(ModelBasis& basis, ReminderCenter* center, HistoryList& history,
    StoreMaintenance& maintenance, MessageLine& line, QObject* parent)
    : QObject(parent)
    , m_basis(basis)
    , m_center(center)
    , m_history(history)
    , m_maintenance(maintenance)
    , m_line(line)
{
    if (m_center)
        connect(m_center, &ReminderCenter::fired, this, &ItemReminders::fired);
}

QString ItemReminders::notificationsRefused() { return PlatformTexts::remindersNoServer(); }

// A reminder that has been shown loses its row, so it is shown once.
void ItemReminders::restore()
{
    if (!m_basis.store() || !m_center || m_basis.demo())
        return;
    // One reading serves the whole batch. The query starts at the epoch so that it also covers
    // overdue reminders: with 12:00 as `at`, one due at 11:50 or exactly 12:00 fires now, and one
    // due at 12:01 is scheduled.
    const QDateTime at = m_basis.now();
    whenReady(m_basis.store()->upcomingReminders(QDateTime::fromSecsSinceEpoch(0, Qt::UTC)), this,
        [this, at](const StoreResult<QList<UpcomingReminder>>& result) {
            if (!result)
                return;
            for (const UpcomingReminder& reminder : *result) {
                if (reminder.due > at)
                    m_center->restore(reminder.id, reminder.title, reminder.source, reminder.due);
                else
                    m_center->fire(reminder.id, reminder.title, reminder.source);
            }
        });
}

void ItemReminders::fired(const QString& id)
{
    if (!m_basis.store())
        return;
    whenReady(m_basis.store()->clearReminder(id), this, [this](const StoreResult<void>& result) {
        if (result)
            m_history.refresh(false, false);
    });
}

void ItemReminders::remind(const Clip& item, const QDateTime& at)
{
    if (!m_center) {
        m_line.setMessage(notificationsRefused());
        Q_EMIT changed();
        return;
    }
    const QString title = item.linkTitle && !item.linkTitle->isEmpty() ? *item.linkTitle : item.title;
    // `item` is a reference that may be gone when the reply arrives, so the id is copied into the
    // continuation.
    whenReady(m_center->schedule(item.id, title, item.source, at), this, [this, id = item.id, at](bool scheduled) {
        if (!scheduled) {
            m_line.setMessage(notificationsRefused());
            Q_EMIT changed();
            return;
        }
        // Looked up only now, because the store may have changed while the centre was answering.
        // Without one, the closed-store reply takes the same path as a store error.
        HistoryStore* store = m_basis.store();
        auto reply = store ? store->setReminder(id, at) : ClosedStore::reply<bool>();
        whenReady(std::move(reply), this, [this, id](const StoreResult<bool>& stored) {
            if (!stored || !*stored) {
                // A reminder with no row would fire for an item the history no longer shows.
                m_center->cancel(id);
                // An error is reported; a plain false means no row took the reminder, so the list
                // is just reloaded.
                if (!stored)
                    m_maintenance.report(stored.error());
                else
                    m_history.refresh(false, false);
                return;
            }
            m_history.refresh(false, false);
        });
    });
}

void ItemReminders::cancelReminder(const Clip& item)
{
    if (m_center)
        m_center->cancel(item.id);
    auto reply = m_basis.store() ? m_basis.store()->clearReminder(item.id) : ClosedStore::reply<void>();
    whenReady(std::move(reply), this, [this](const StoreResult<void>& result) {
        if (!result) {
            m_maintenance.report(result.error());
            return;
        }
        m_history.refresh(false, false);
    });
}

} // namespace velmo
