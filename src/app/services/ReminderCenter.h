#pragma once

#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <functional>

namespace velmo {

class SessionMonitor;

// Reminders of history items and the update notice. A reminder is a timer of the running program that shows
// its notification when it falls due; timers are set again after the machine wakes, since sleep does not
// count on the timer clock. Opened notifications come back as signals. GUI thread.
class ReminderCenter : public QObject {
    Q_OBJECT
public:
    struct Preset {
        QString label;
        QDateTime at;
        bool operator==(const Preset&) const = default;
    };

    static constexpr qsizetype bodyLength = 180; // user-perceived characters
    // A timer never waits longer than this before it looks at the wall clock again.
    static constexpr Scheduler::Duration longestWait { 3'600'000 };
    static constexpr const char* updateIdentifier = "velmo.update";

    ReminderCenter(NotificationCenter& center, Scheduler& scheduler, SessionMonitor& session,
        std::function<QDateTime()> clock = {}, QObject* parent = nullptr);
    ~ReminderCenter() override;

    // Whether notifications can be shown (the desktop has a notification service that answers).
    QFuture<bool> authorize();
    // Sets the reminder of item `id` for `at`, replacing an earlier one; answers whether it was set.
    QFuture<bool> schedule(const QString& id, const QString& title, const QString& source, const QDateTime& at);
    // Sets a stored reminder again without asking the service first: the service is asked when it falls due,
    // so a reminder set again at launch still shows once a notification service has started meanwhile.
    void restore(const QString& id, const QString& title, const QString& source, const QDateTime& at);
    // Shows the reminder of item `id` now, as though it had fallen due.
    void fire(const QString& id, const QString& title, const QString& source);
    // Drops the pending reminder of the item and takes its notification off the screen.
    void cancel(const QString& id);
    // Withdraws every reminder whose item is not among `keep`.
    void cancelAllBut(const QSet<QString>& keep);
    // Tells the user that `version` is available; answers whether the notice was shown.
    QFuture<bool> announceUpdate(const QString& version);
    void withdrawUpdate();

    bool isPending(const QString& id) const { return m_pending.contains(id); }
    QDateTime dueOf(const QString& id) const;

    // The reminder times offered in the item menus, computed in `zone`.
    static QList<Preset> presets(const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // The notification of an item's reminder.
    static NotificationRequest reminderRequest(const QString& id, const QString& title, const QString& source);
    static NotificationRequest updateRequest(const QString& version);
    // The item id of a reminder notification's identifier; empty unless it names a well-formed item id.
    static QString itemOf(const QString& identifier);

Q_SIGNALS:
    // A reminder fell due and its notification was asked for.
    void fired(const QString& id, const QString& body);
    // The user opened the reminder of item `id`.
    void openRequested(const QString& id);
    // The user opened the update notice.
    void updateCheckRequested();

private:
    struct Pending {
        QString title;
        QString source;
        QDateTime due;
        Scheduler::TaskId timer = 0;
        // Replacements being asked for: a held reminder that falls due waits for their answers.
        int held = 0;
    };
    QDateTime now() const;
    void arm(const QString& id);
    // A replacement was refused: the reminder is no longer held by it.
    void release(const QString& id);
    void dropPending(const QString& id);
    void rearmAll();
    void activated(const QString& identifier);

    NotificationCenter& m_center;
    Scheduler& m_scheduler;
    std::function<QDateTime()> m_clock;
    QHash<QString, Pending> m_pending;
};

} // namespace velmo
