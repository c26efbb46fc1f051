#pragma once

#include "model/MascotState.h"
#include "model/StoreError.h"
#include "model/StorePolicy.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QStringList>
#include <optional>

namespace velmo {

class HistoryList;
class MessageLine;
class ModelBasis;
class Preferences;
class SettingsStore;

// Keeps the history within its limits and sound: gives the store the policy, runs maintenance on a timer,
// rebuilds the search index when an error names it, and turns every other store error into the message.
// Lives on the GUI thread; store calls continue there with this object as context.
class StoreMaintenance : public QObject {
    Q_OBJECT
    Q_PROPERTY(int retentionDays READ retentionDays WRITE setRetentionDays NOTIFY retentionDaysChanged)
public:
    // The limits of the history besides the user's retention.
    static constexpr int maxItems = 2000;
    static constexpr qint64 maxBytes = 268'435'456;
    static constexpr int defaultRetentionDays = 30;
    static constexpr Scheduler::Duration frequentMaintenance { 60'000 };
    static constexpr Scheduler::Duration hourlyMaintenance { 3'600'000 };
    // Reminders due longer ago than this are removed by maintenance.
    static constexpr qint64 reminderGraceSeconds = 60;

    StoreMaintenance(ModelBasis& basis, Preferences& prefs, SettingsStore& defaults, Scheduler& scheduler,
        HistoryList& history, MessageLine& line, QObject* parent = nullptr);
    ~StoreMaintenance() override;

    int retentionDays() const { return m_retentionDays; }
    void setRetentionDays(int value);

    StorePolicy policy() const;
    // Gives the store the current policy, runs a maintenance pass and sets the maintenance timer.
    void applyPolicy();
    std::optional<Scheduler::Duration> maintenanceInterval() const;
    // Looks at the search index once, quietly, outside the demonstration build.
    void checkSearchIndex();
    // Shows a store error as the message, or starts one search-index check and rebuild when it names the index.
    void report(const StoreError& error);
    bool isRepairingSearch() const { return m_repairingSearch; }
    // The open history's file; empty while no history is open (or it lives in memory).
    QString historyFile() const;
    // Stops the maintenance timer for good.
    void shutdown();

Q_SIGNALS:
    void retentionDaysChanged(int value);
    void changed();
    void mascotEvent(velmo::MascotState state);
    // The history file was damaged or not a history of ours: it was moved aside and a new history started.
    // Told once per file, with the sentence that says where the old file is.
    void historySetAside(const QString& sentence);

private:
    void scheduleMaintenance(Scheduler::Duration interval);
    void runMaintenance();
    void repairSearch(bool quietly, std::optional<StoreError> after);

    ModelBasis& m_basis;
    Preferences& m_prefs;
    SettingsStore& m_defaults;
    Scheduler& m_scheduler;
    HistoryList& m_history;
    MessageLine& m_line;

    int m_retentionDays = defaultRetentionDays;
    Scheduler::TaskId m_maintenanceTimer = 0;
    Scheduler::Duration m_maintenanceInterval { 0 };
    bool m_repairingSearch = false;
    QStringList m_toldSetAside;
};

} // namespace velmo
