#pragma once

#include "app/model/CaptureRoad.h"
#include "app/model/CaptureSwitch.h"
#include "app/model/CopyPaste.h"
#include "app/model/HistoryList.h"
#include "app/model/ItemEdits.h"
#include "app/model/ItemReminders.h"
#include "app/model/MessageLine.h"
#include "app/model/ModelBasis.h"
#include "app/model/StoreMaintenance.h"
#include "app/model/TextShortcuts.h"
#include "app/permissions/MissingPermission.h"
#include "app/permissions/PermissionNeeds.h"
#include "model/MascotState.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>

namespace velmo {

class AccessibilityTrust;
class CaptureRoad;
class CaptureSwitch;
class CopyPaste;
class DirectPaste;
class FrontApplication;
class HistoryList;
class HistoryStore;
class ItemEdits;
class ItemReminders;
class KeyPoster;
class KeyStream;
class MessageLine;
class ModelBasis;
class NoticeSink;
class Pasteboard;
class Preferences;
class ReminderCenter;
class Scheduler;
class SessionMonitor;
class SettingsStore;
class StoreMaintenance;
class TextShortcuts;

// The application model: builds and owns its parts (the capture road and switch, the history list, store maintenance,
// the message line, item edits, text shortcuts, reminders, copy and paste), hands them the history once it
// is open and gathers their changes into one signal. Lives on the GUI thread.
class AppModel : public QObject, public PermissionNeeds {
    Q_OBJECT
public:
    // What the model is built on; every service outlives the model. `store` may be missing while the history
    // is still opening (see attachStore). `clock` gives wall-clock time (the current time when unset), `bootClock`
    // the time since the system started, suspend included (the system's when unset).
    struct Services {
        HistoryStore* store;
        Preferences& prefs;
        SettingsStore& defaults;
        Scheduler& scheduler;
        Pasteboard& board;
        FrontApplication& front;
        SessionMonitor& session;
        AccessibilityTrust& trust;
        KeyStream& keys;
        KeyPoster& poster;
        DirectPaste& directPaste;
        NoticeSink& stackHUD;
        std::function<QDateTime()> clock = {};
        // Reminder notifications; without it reminders are stored but never shown.
        ReminderCenter* reminders = nullptr;
        std::function<std::chrono::milliseconds()> bootClock = {};
    };

    AppModel(Services services, bool demo, QObject* parent = nullptr);
    ~AppModel() override;

    // Hands over the opened history when the model was built before it was ready; runs the start-up work
    // that needs it and then the captures and reloads that waited for it.
    void attachStore(HistoryStore& store);
    bool hasStore() const;
    HistoryStore* historyStore() const;
    bool demo() const;
    // Called once when the program quits: stops the monitor and every timer. Writes nothing to the store but the
    // copies held in memory, which get a last try (CaptureRoad::shutdown).
    void shutdown();
    // The clipboard is always readable on this platform, so only Accessibility can be missing.
    QList<MissingPermission> missingPermissions() const override;

    Preferences& prefs() const { return m_prefs; }
    SettingsStore& defaults() const { return m_defaults; }
    MessageLine& line() const { return *m_line; }
    HistoryList& history() const { return *m_history; }
    StoreMaintenance& maintenance() const { return *m_maintenance; }
    CaptureRoad& capture() const { return *m_capture; }
    CaptureSwitch& captureSwitch() const { return *m_switch; }
    TextShortcuts& shortcuts() const { return *m_shortcuts; }
    ItemReminders& reminders() const { return *m_reminders; }
    CopyPaste& paste() const { return *m_paste; }
    ItemEdits& edits() const { return *m_edits; }

Q_SIGNALS:
    // The list or any shown state of any part changed.
    void changed();
    void mascotEvent(velmo::MascotState state);

private:
    void startWithStore();

    Preferences& m_prefs;
    SettingsStore& m_defaults;
    AccessibilityTrust& m_trust;
    // Declared in the order the parts are built; they go in the reverse order.
    std::unique_ptr<ModelBasis> m_basis;
    std::unique_ptr<MessageLine> m_line;
    std::unique_ptr<HistoryList> m_history;
    std::unique_ptr<StoreMaintenance> m_maintenance;
    std::unique_ptr<CaptureRoad> m_capture;
    std::unique_ptr<CaptureSwitch> m_switch;
    std::unique_ptr<TextShortcuts> m_shortcuts;
    std::unique_ptr<ItemReminders> m_reminders;
    std::unique_ptr<CopyPaste> m_paste;
    std::unique_ptr<ItemEdits> m_edits;
};

} // namespace velmo
