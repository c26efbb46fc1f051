#include "app/model/AppModel.h"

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
#include "app/permissions/PermissionSummary.h"
#include "app/prefs/Preferences.h"
#include "capture/ClipboardMonitor.h"
#include "platform/AccessibilityTrust.h"

namespace velmo {

AppModel::AppModel(Services services, bool demo, QObject* parent)
    : QObject(parent)
    , m_prefs(services.prefs)
    , m_defaults(services.defaults)
    , m_trust(services.trust)
{
    Scheduler& scheduler = services.scheduler;
    m_basis
        = std::make_unique<ModelBasis>(services.store, std::move(services.clock), demo, std::move(services.bootClock));
    m_line = std::make_unique<MessageLine>();
    m_history = std::make_unique<HistoryList>(*m_basis, m_prefs, m_defaults, scheduler);
    m_maintenance = std::make_unique<StoreMaintenance>(*m_basis, m_prefs, m_defaults, scheduler, *m_history, *m_line);
    m_capture = std::make_unique<CaptureRoad>(*m_basis,
        CaptureRoad::Services { services.board, services.front, services.session, scheduler, m_prefs }, *m_history,
        *m_maintenance, *m_line);
    ClipboardMonitor& monitor = m_capture->monitor();
    m_switch = std::make_unique<CaptureSwitch>(*m_basis, monitor, scheduler, m_defaults, *m_line);
    m_shortcuts = std::make_unique<TextShortcuts>(*m_basis,
        TextShortcuts::Services {
            m_prefs, m_defaults, scheduler, m_trust, services.keys, services.poster, services.front },
        monitor, *m_history, *m_maintenance, *m_line);
    m_reminders = std::make_unique<ItemReminders>(*m_basis, services.reminders, *m_history, *m_maintenance, *m_line);
    m_paste = std::make_unique<CopyPaste>(*m_basis,
        CopyPaste::Services { services.board, services.stackHUD, services.directPaste, services.keys, services.poster,
            services.front, m_trust, scheduler, m_defaults },
        monitor, *m_maintenance, *m_line);
    m_edits = std::make_unique<ItemEdits>(
        *m_basis, ItemEdits::Parts { *m_history, *m_maintenance, *m_line, *m_shortcuts, *m_reminders, *m_paste });

    // A failed reload is reported like every other store error.
    connect(m_history.get(), &HistoryList::failed, m_maintenance.get(), &StoreMaintenance::report);
    connect(m_line.get(), &MessageLine::changed, this, &AppModel::changed);
    connect(m_history.get(), &HistoryList::changed, this, &AppModel::changed);
    connect(m_maintenance.get(), &StoreMaintenance::changed, this, &AppModel::changed);
    connect(m_switch.get(), &CaptureSwitch::changed, this, &AppModel::changed);
    connect(m_shortcuts.get(), &TextShortcuts::changed, this, &AppModel::changed);
    connect(m_reminders.get(), &ItemReminders::changed, this, &AppModel::changed);
    connect(m_paste.get(), &CopyPaste::changed, this, &AppModel::changed);
    connect(m_line.get(), &MessageLine::mascotEvent, this, &AppModel::mascotEvent);
    connect(m_maintenance.get(), &StoreMaintenance::mascotEvent, this, &AppModel::mascotEvent);
    connect(m_capture.get(), &CaptureRoad::mascotEvent, this, &AppModel::mascotEvent);
    connect(m_paste.get(), &CopyPaste::mascotEvent, this, &AppModel::mascotEvent);

    if (m_basis->store())
        startWithStore();
}

// The parts go in the reverse order of their building: the paste stack and the expander before the monitor
// they read from.
AppModel::~AppModel() = default;

bool AppModel::hasStore() const { return m_basis->store() != nullptr; }

HistoryStore* AppModel::historyStore() const { return m_basis->store(); }

bool AppModel::demo() const { return m_basis->demo(); }

void AppModel::attachStore(HistoryStore& store)
{
    if (m_basis->store())
        return;
    m_basis->setStore(store);
    startWithStore();
    m_capture->storeOpened();
}

void AppModel::startWithStore()
{
    m_maintenance->applyPolicy();
    m_shortcuts->reloadSnippets();
    m_reminders->restore();
    m_maintenance->checkSearchIndex();
}

void AppModel::shutdown()
{
    m_basis->shutDown();
    m_capture->shutdown();
    m_switch->shutdown();
    m_maintenance->shutdown();
    m_shortcuts->shutdown();
    m_history->shutdown();
}

QList<MissingPermission> AppModel::missingPermissions() const
{
    PermissionSummary summary;
    summary.demo = m_basis->demo();
    summary.sequenceWanted = m_paste->sequenceWanted();
    summary.snippetsOn = m_prefs.capture().snippets();
    summary.hasSnippets = !m_shortcuts->snippets().isEmpty();
    summary.directPaste = m_paste->directPaste();
    summary.capturing = m_switch->capturing();
    // X11 never asks before a program reads the clipboard.
    summary.clipboardGuarded = false;
    QList<MissingPermission> missing;
    for (const PermissionSummary::Entry& entry : summary.missing(m_trust)) {
        const auto kind = entry.permission.kind() == VelmoPermission::Kind::clipboard
            ? MissingPermission::Kind::clipboard
            : MissingPermission::Kind::accessibility;
        missing.append({ kind, entry.features });
    }
    return missing;
}

} // namespace velmo
