/*
 * Applies the retention policy to the store, repeats maintenance on a timer and sorts store errors
 * by what they call for. A policy change picks the timer's interval, updates the store and reloads
 * the list. report() is where other parts send store errors: a newly started history is announced
 * by signal, an index error starts a repair, and the rest goes to the message line. One flag,
 * m_repairingSearch, keeps the launch check and error-driven repairs from overlapping.
 */
#include "app/model/StoreMaintenance.h"

#include "app/model/HistoryList.h"
#include "app/model/MessageLine.h"
#include "app/model/ModelBasis.h"
#include "app/prefs/Preferences.h"
#include "platform/FutureReply.h"
#include "platform/SettingsStore.h"
#include "store/HistoryStore.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace velmo {

namespace {
    const QString kMaintenanceRetentionDays = QStringLiteral("retentionDays");
    const QString kMaintenanceRepaired
        = QStringLiteral("Search index repaired \u00b7 copy the last item again if it\u2019s missing");

    // An error of the full-text index, which a rebuild mends.
    bool maintenanceNamesSearchIndex(const StoreError& error)
    {
        // Judged by the message text, so "malformed" may also match damage outside the index.
        // repairSearch() then finds the index sound and shows the original error.
        return error.kind() == StoreError::Kind::sqlite
            && (error.message().contains(QLatin1String("fts5"))
                || error.message().contains(QLatin1String("malformed")));
    }
} // namespace

StoreMaintenance::StoreMaintenance(ModelBasis& basis, Preferences& prefs, SettingsStore& defaults, Scheduler& scheduler,
    HistoryList& history, MessageLine& line, QObject* parent)
    : QObject(parent)
    , m_basis(basis)
    , m_prefs(prefs)
    , m_defaults(defaults)
    , m_scheduler(scheduler)
    , m_history(history)
    , m_line(line)
{
    // Zero, absent, mistyped or out-of-range values read as the default: a damaged setting must never
    // shorten the history to a day.
    const double days = m_defaults.numberValue(kMaintenanceRetentionDays).value_or(0);
    // Capped before the conversion, since a double beyond the range of int has no defined result.
    // So 0.5 gives the default, 30.9 gives 30 and a billion gives 36,500,000.
    m_retentionDays = std::isfinite(days) && days >= 1 ? int(std::min(days, 36'500'000.0)) : defaultRetentionDays;
}

QString StoreMaintenance::historyFile() const
{
    const HistoryStore* store = m_basis.store();
    return store ? store->path() : QString();
}

StoreMaintenance::~StoreMaintenance() { m_scheduler.cancel(m_maintenanceTimer); }

void StoreMaintenance::setRetentionDays(int value)
{
    if (!m_defaults.setValue(kMaintenanceRetentionDays, double(value))) {
        // A number that could not be stored prunes nothing: the stored one stays in force, and the views
        // that asked for the change show it again.
        Q_EMIT retentionDaysChanged(m_retentionDays);
        return;
    }
    const bool differs = m_retentionDays != value;
    m_retentionDays = value;
    if (differs)
        Q_EMIT retentionDaysChanged(value);
    // Runs even when the number is unchanged, so setting it again still applies the policy to the
    // store.
    applyPolicy();
}

StorePolicy StoreMaintenance::policy() const
{
    return StorePolicy(maxItems, maxBytes, m_retentionDays, m_prefs.capture().rules().retentionPolicy());
}

std::optional<Scheduler::Duration> StoreMaintenance::maintenanceInterval() const
{
    if (m_maintenanceTimer == 0)
        return std::nullopt;
    return m_maintenanceInterval;
}

void StoreMaintenance::applyPolicy()
{
    const StorePolicy current = policy();
    // Scheduled before the store check, so the timer already runs at the right interval while the
    // store is missing; runMaintenance() skips its turns until there is one.
    scheduleMaintenance(current.appRetention.isEmpty() ? hourlyMaintenance : frequentMaintenance);
    if (!m_basis.store())
        return;
    whenReady(
        m_basis.store()->updatePolicy(current, m_basis.historyNow()), this, [this](const StoreResult<void>& result) {
            if (result)
                m_history.refresh(false, false);
            else
                report(result.error());
        });
}

void StoreMaintenance::shutdown()
{
    m_scheduler.cancel(m_maintenanceTimer);
    m_maintenanceTimer = 0;
}

void StoreMaintenance::scheduleMaintenance(Scheduler::Duration interval)
{
    if (m_basis.isShutDown())
        return;
    // An unchanged interval keeps the running timer. Restarting it on each policy change could put
    // the next run off again and again.
    if (m_maintenanceTimer != 0 && m_maintenanceInterval == interval)
        return;
    m_scheduler.cancel(m_maintenanceTimer);
    m_maintenanceInterval = interval;
    // The function rearms itself through a weak pointer, because a strong one would make it own
    // itself and never be freed. The pending timer's callback holds the strong reference.
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [this, weakTick = std::weak_ptr<std::function<void()>>(tick), interval] {
        // A tick left over from a replaced interval ends here, without rearming or running.
        if (m_maintenanceInterval != interval)
            return;
        // Rearmed before the work starts, so a slow or failed run does not stop the next one.
        if (auto again = weakTick.lock())
            m_maintenanceTimer = m_scheduler.after(interval, this, [again] { (*again)(); });
        runMaintenance();
    };
    m_maintenanceTimer = m_scheduler.after(interval, this, [tick] { (*tick)(); });
}

void StoreMaintenance::runMaintenance()
{
    HistoryStore* store = m_basis.store();
    if (!store)
        return;
    // Items age on the history's clock; reminders fall due by the wall clock.
    const QDateTime at = m_basis.now();
    whenReady(store->maintenance(m_basis.historyNow()), this, [this, at](const StoreResult<void>& result) {
        if (!result) {
            report(result.error());
            return;
        }
        // The store is asked for again because this continues after an asynchronous step.
        if (!m_basis.store())
            return;
        // The cutoff trails the wall clock by the grace period, which leaves a reminder that has
        // only just fallen due its row for now.
        whenReady(m_basis.store()->clearReminders(at.addSecs(-reminderGraceSeconds)), this,
            [this](const StoreResult<void>& cleared) {
                if (!cleared) {
                    report(cleared.error());
                    return;
                }
                m_history.refresh(false, false);
            });
    });
}

void StoreMaintenance::checkSearchIndex()
{
    if (!m_basis.demo() && !m_repairingSearch) {
        m_repairingSearch = true;
        repairSearch(true, std::nullopt);
    }
}

void StoreMaintenance::report(const StoreError& error)
{
    if (error.isNewHistory()) {
        // A file set aside has a name of its own; a history gone from its path is told each time it goes, which
        // the store answers to one operation only.
        if (error.kind() == StoreError::Kind::reopened) {
            Q_EMIT historySetAside(error.errorDescription());
        } else if (!m_toldSetAside.contains(error.message())) {
            m_toldSetAside.append(error.message());
            Q_EMIT historySetAside(error.errorDescription());
        }
        // The list still shows items of the previous history, so it is reloaded even when the
        // notice itself was already given.
        m_history.refresh(false, false);
        return;
    }
    if (maintenanceNamesSearchIndex(error)) {
        // Further index errors during a repair are dropped, as the running repair will report its
        // own outcome.
        if (m_repairingSearch)
            return;
        m_repairingSearch = true;
        repairSearch(false, error);
        return;
    }
    m_line.report(error.errorDescription());
}

// Callers set m_repairingSearch first, and each path out of here clears it. `quietly` silences
// only a successful launch repair; a failed one is still shown.
void StoreMaintenance::repairSearch(bool quietly, std::optional<StoreError> after)
{
    if (!m_basis.store()) {
        m_repairingSearch = false;
        return;
    }
    whenReady(
        m_basis.store()->repairSearchIndexIfNeeded(), this, [this, quietly, after](const StoreResult<bool>& result) {
            if (!result) {
                // Set directly, because report() would drop an index error while the flag is still
                // up.
                m_line.setMessage(result.error().errorDescription());
                Q_EMIT mascotEvent(MascotState::attention);
                Q_EMIT changed();
            } else if (!*result) {
                // The index is sound: the error that led here was something else, and is shown after all.
                if (after) {
                    m_line.setMessage(after->errorDescription());
                    Q_EMIT mascotEvent(MascotState::attention);
                }
                Q_EMIT changed();
            } else {
                if (!quietly || after)
                    m_line.setMessage(kMaintenanceRepaired);
                m_history.refresh(false, false);
                Q_EMIT changed();
            }
            m_repairingSearch = false;
        });
}

} // namespace velmo
