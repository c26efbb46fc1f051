#pragma once

#include "model/Clip.h"

#include <QDateTime>
#include <QObject>
#include <QString>

namespace velmo {

class HistoryList;
class MessageLine;
class ModelBasis;
class ReminderCenter;
class StoreMaintenance;

// The reminders of history items: sets them in the notification centre and in the store, restores them at
// launch and drops a shown one from the store. Lives on the GUI thread; store calls continue there with this
// object as context.
class ItemReminders : public QObject {
    Q_OBJECT
public:
    // Without a centre reminders are stored but never shown.
    ItemReminders(ModelBasis& basis, ReminderCenter* center, HistoryList& history, StoreMaintenance& maintenance,
        MessageLine& line, QObject* parent = nullptr);

    void remind(const Clip& item, const QDateTime& at);
    void cancelReminder(const Clip& item);
    // Every stored reminder is set again; one that fell due while the program was not running is shown now.
    void restore();
    // The notification centre; none when notifications are unavailable.
    ReminderCenter* center() const { return m_center; }
    // The sentence that asks the user to allow notifications.
    static QString notificationsRefused();

Q_SIGNALS:
    void changed();

private:
    void fired(const QString& id);

    ModelBasis& m_basis;
    ReminderCenter* m_center;
    HistoryList& m_history;
    StoreMaintenance& m_maintenance;
    MessageLine& m_line;
};

} // namespace velmo
