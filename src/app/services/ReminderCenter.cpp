/*
 * Holds the waiting reminders in m_pending, each with at most one timer, and posts a notification
 * when the clock reaches the due time. schedule() asks the notification service for leave and then
 * goes through restore(), arm() and fire(); calling restore() directly skips the question. While
 * the question is open, the held count keeps an earlier reminder of the same item from showing. A
 * clicked notification comes back by its identifier and becomes an open request or an update
 * request. presets() stands apart and only computes suggested times.
 */
#include "app/services/ReminderCenter.h"

#include "model/TextScan.h"
#include "platform/FutureReply.h"
#include "platform/SessionMonitor.h"

#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <memory>
#include <optional>

namespace velmo {

namespace {
    const QString kReminderPrefix = QStringLiteral("reminder.");

    // The notification service's answer, continued on `context`: false should the service drop the question.
    QFuture<bool> reminderServiceAnswer(QFuture<bool> asked, QObject* context)
    {
        auto answer = std::make_shared<QPromise<bool>>();
        answer->start();
        QFuture<bool> answered = answer->future();
        whenSettled(asked, context, [answer](bool value) {
            answer->addResult(value);
            answer->finish();
        });
        return answered;
    }

    // The first moment on `date` at which the clock of `zone` reads `time`: of two such moments the earlier;
    // when the clock skips that time, the moment it jumps past it.
    std::optional<QDateTime> atClock(const QDate& date, const QTime& time, const QTimeZone& zone)
    {
        if (!date.isValid() || !zone.isValid())
            return std::nullopt;
        // Being in UTC, the reading can be shifted by plain seconds without a clock change
        // interfering.
        const QDateTime reading(date, time, Qt::UTC); // the clock reading, written as if it were UTC
        QSet<int> offsets;
        // Sampling two days to each side collects the offsets in force before and after a clock
        // change near the date; the set drops repeats.
        for (int hours = -48; hours <= 48; hours += 3)
            offsets.insert(zone.offsetFromUtc(reading.addSecs(qint64(hours) * 3600)));
        std::optional<QDateTime> best;
        for (int offset : std::as_const(offsets)) {
            const QDateTime instant = reading.addSecs(-offset);
            const QDateTime local = instant.toTimeZone(zone);
            // Converting back weeds out offsets not in force at that moment. When 02:30 occurs
            // twice, with offsets of 7200 and 3600 seconds, both 00:30 and 01:30 UTC pass, and the
            // earlier is kept.
            if (local.date() == date && local.time() == time && (!best || instant < *best))
                best = instant;
        }
        if (best)
            return best->toTimeZone(zone);
        const auto transitions = zone.transitions(reading.addSecs(-2 * 86400), reading.addSecs(2 * 86400));
        for (const QTimeZone::OffsetData& change : transitions) {
            const QDateTime after = change.atUtc.toTimeZone(zone);
            const QDateTime before = change.atUtc.addSecs(-1).toTimeZone(zone);
            const QDateTime afterReading(after.date(), after.time(), Qt::UTC);
            const QDateTime beforeReading(before.date(), before.time(), Qt::UTC);
            // Reached when no offset gives the reading, as in a skipped hour. For 02:30 with a
            // jump from 02:00 to 03:00, the second before reads 01:59:59 and the change itself
            // 03:00, so 03:00 is returned.
            if (beforeReading < reading && afterReading >= reading)
                return after;
        }
        return std::nullopt;
    }
} // namespace

ReminderCenter::ReminderCenter(NotificationCenter& center, Scheduler& scheduler, SessionMonitor& session,
    std::function<QDateTime()> clock, QObject* parent)
    : QObject(parent)
    , m_center(center)
    , m_scheduler(scheduler)
    , m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    // Waking from sleep works out the waits afresh from the clock, so a reminder that fell due
    // meanwhile shows at once.
    connect(&session, &SessionMonitor::didWake, this, &ReminderCenter::rearmAll);
    connect(&center, &NotificationCenter::activated, this, &ReminderCenter::activated);
}

ReminderCenter::~ReminderCenter()
{
    for (const Pending& pending : std::as_const(m_pending))
        m_scheduler.cancel(pending.timer);
}

QDateTime ReminderCenter::now() const { return m_clock(); }

QDateTime ReminderCenter::dueOf(const QString& id) const
{
    const auto it = m_pending.constFind(id);
    return it == m_pending.cend() ? QDateTime() : it->due;
}

QFuture<bool> ReminderCenter::authorize() { return reminderServiceAnswer(m_center.authorize(), this); }

QFuture<bool> ReminderCenter::schedule(
    const QString& id, const QString& title, const QString& source, const QDateTime& at)
{
    // The earlier reminder stays until the new one is set: a refusal keeps it as it was. While the service is
    // asked it is held, so that it cannot show just before it is replaced; a notification of it still on
    // screen is replaced when the new one shows.
    if (auto it = m_pending.find(id); it != m_pending.end())
        ++it->held;
    return continueOn(authorize(), this, [this, id, title, source, at](bool allowed) {
        if (!allowed) {
            release(id);
            return false;
        }
        restore(id, title, source, at);
        return true;
    });
}

void ReminderCenter::restore(const QString& id, const QString& title, const QString& source, const QDateTime& at)
{
    // The old timer has to be cancelled with its entry: left running, it would later clear the new
    // entry's timer handle. A due time already past is fine, as arm() then fires at once.
    dropPending(id);
    m_pending.insert(id, Pending { title, source, at, 0 });
    arm(id);
}

void ReminderCenter::release(const QString& id)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end() || it->held == 0)
        return;
    // Each open question for the item adds one to held, so with two of them only the second
    // refusal gets here. A timer that is still set will call arm() by itself; zero means that
    // arm() has parked the reminder.
    if (--it->held == 0 && it->timer == 0)
        arm(id); // it fell due while held
}

void ReminderCenter::arm(const QString& id)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    // rearmAll() can come while a timer is running, and without this the reminder would have two.
    m_scheduler.cancel(it->timer);
    it->timer = 0;
    const qint64 left = now().msecsTo(it->due);
    if (left <= 0 && it->held > 0)
        return; // shown, or replaced, once the service has answered
    if (left <= 0) {
        // Removed before it is shown, so that a listener of fired() can schedule the same item
        // again without its new entry being lost.
        const Pending due = m_pending.take(id);
        fire(id, due.title, due.source);
        return;
    }
    // Long waits are cut into pieces so that a changed wall clock is noticed within the hour.
    const Scheduler::Duration wait = std::min(Scheduler::Duration(left), longestWait);
    it->timer = m_scheduler.after(wait, this, [this, id] {
        auto pending = m_pending.find(id);
        if (pending == m_pending.end())
            return;
        // This timer is spent, so its handle is cleared before arm() would cancel it.
        pending->timer = 0;
        arm(id);
    });
}

void ReminderCenter::rearmAll()
{
    // Works on a copy of the keys, because arm() removes reminders that are due.
    const QStringList ids = m_pending.keys();
    for (const QString& id : ids)
        arm(id);
}

void ReminderCenter::fire(const QString& id, const QString& title, const QString& source)
{
    const NotificationRequest request = reminderRequest(id, title, source);
    // The service's answer is not awaited: fired() goes out whether or not the notification
    // appears.
    m_center.post(request);
    Q_EMIT fired(id, request.body);
}

void ReminderCenter::dropPending(const QString& id)
{
    if (auto it = m_pending.find(id); it != m_pending.end()) {
        m_scheduler.cancel(it->timer);
        m_pending.erase(it);
    }
}

void ReminderCenter::cancel(const QString& id)
{
    dropPending(id);
    // Done even when nothing was pending, since a reminder that has fired is no longer in
    // m_pending but may still be on screen.
    m_center.withdraw(kReminderPrefix + id);
}

void ReminderCenter::cancelAllBut(const QSet<QString>& keep)
{
    // Looks at waiting reminders only; those that have fired are not in the map and keep their
    // notifications.
    const QStringList ids = m_pending.keys();
    for (const QString& id : ids)
        if (!keep.contains(id))
            cancel(id);
}

QFuture<bool> ReminderCenter::announceUpdate(const QString& version)
{
    return continueOn(authorize(), this, [this, version](bool allowed) {
        if (!allowed)
            return QtFuture::makeReadyFuture(false);
        // The answer is true only when leave was given and the post was accepted as well.
        return reminderServiceAnswer(m_center.post(updateRequest(version)), this);
    }).unwrap();
}

void ReminderCenter::withdrawUpdate() { m_center.withdraw(QString::fromLatin1(updateIdentifier)); }

NotificationRequest ReminderCenter::reminderRequest(const QString& id, const QString& title, const QString& source)
{
    // The identifier is built as in cancel() and taken apart in itemOf(), so the prefix has to
    // stay the same in all three.
    return NotificationRequest { kReminderPrefix + id, QStringLiteral("Reminder"),
        source.isEmpty() ? QStringLiteral("From your clipboard") : QStringLiteral("Copied from ") + source,
        TextScan::graphemePrefix(title, bodyLength), QStringLiteral("Open") };
}

NotificationRequest ReminderCenter::updateRequest(const QString& version)
{
    // The identifier does not contain the version, so withdrawUpdate() can take the notice back
    // without knowing it.
    return NotificationRequest { QString::fromLatin1(updateIdentifier),
        QStringLiteral("Velmo ") + version + QStringLiteral(" is available"), QString(),
        QStringLiteral("Click to see what\u2019s new and install it. Your history stays as it is."),
        QStringLiteral("Show") };
}

QString ReminderCenter::itemOf(const QString& identifier)
{
    if (!identifier.startsWith(kReminderPrefix))
        return QString();
    const QString id = identifier.mid(kReminderPrefix.size());
    // Item ids are UUIDs in their plain 36-character form; anything else is not one of ours.
    const QUuid uuid = QUuid::fromString(id);
    // QUuid also parses other spellings, such as one in braces, so the length and the round trip
    // are checked too. Case is ignored because toString() writes lower case; the id is returned as
    // it came.
    if (id.size() != 36 || uuid.isNull() || uuid.toString(QUuid::WithoutBraces).compare(id, Qt::CaseInsensitive) != 0)
        return QString();
    return id;
}

void ReminderCenter::activated(const QString& identifier)
{
    if (identifier == QLatin1String(updateIdentifier)) {
        Q_EMIT updateCheckRequested();
        return;
    }
    const QString id = itemOf(identifier);
    if (!id.isEmpty())
        Q_EMIT openRequested(id);
}

QList<ReminderCenter::Preset> ReminderCenter::presets(const QDateTime& now, const QTimeZone& zone)
{
    QList<Preset> result { { QStringLiteral("In 20 Minutes"), now.addSecs(1200) },
        { QStringLiteral("In 1 Hour"), now.addSecs(3600) } };
    // The calendar day is the zone's own, which can differ from the UTC day.
    const QDate today = now.toTimeZone(zone).date();
    // Offered only with more than half an hour to go: at 17:20 the 2400 seconds left pass, at
    // 17:30 exactly 1800 do not, and after 18:00 the difference is negative.
    if (const auto evening = atClock(today, QTime(18, 0), zone); evening && now.secsTo(*evening) > 1800)
        result.append({ QStringLiteral("This Evening"), *evening });
    // Goes by calendar day, so at 00:30 it means 09:00 on the following date, not the one a few
    // hours away.
    if (const auto morning = atClock(today.addDays(1), QTime(9, 0), zone))
        result.append({ QStringLiteral("Tomorrow Morning"), *morning });
    return result;
}

} // namespace velmo
