/*
 * Registers each new key under a fresh id and lets the old one go only after the service accepts,
 * so both are briefly held and a refusal changes nothing. The press connection is made on the
 * first registration and outlives suspend(), so a later registerShortcut() reuses it; unregister()
 * and the destructor drop it as well.
 */
#include "app/services/GlobalShortcut.h"

#include "platform/HotKeyService.h"

#include <QLoggingCategory>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcGlobalShortcut, "app.velmo.app.hotkey")
}

GlobalShortcut::GlobalShortcut(HotKeyService& service, QObject* parent)
    : QObject(parent)
    , m_service(service)
{
}

GlobalShortcut::~GlobalShortcut() { unregister(); }

bool GlobalShortcut::registerShortcut(const KeyShortcut& shortcut)
{
    // The same keys are not asked for again, since the program itself still holds them.
    if (m_active && m_hotKey && m_active->sameKeys(shortcut))
        return true;
    if (!m_handler) {
        m_handler = connect(&m_service, &HotKeyService::pressed, this, [this](quint32) {
            // The program holds one hot key: which one was pressed does not matter.
            Q_EMIT pressed();
        });
        if (!m_handler)
            return false;
    }
    const quint32 id = ++m_nextID; // advances on every attempt, wrapping
    const auto keysym = shortcut.keysym();
    if (!keysym) {
        qCDebug(lcGlobalShortcut) << "no key for virtual key code" << shortcut.keyCode;
        return false;
    }
    const auto result = m_service.registerHotKey(id, *keysym, shortcut.keyModifiers());
    if (result != HotKeyService::Result::registered) {
        qCDebug(lcGlobalShortcut) << "hot key refused:" << int(result);
        return false;
    }
    if (m_hotKey)
        m_service.unregisterHotKey(*m_hotKey);
    // Id and keys change together, and only after success, so active() describes the key that is
    // held.
    m_hotKey = id;
    m_active = shortcut;
    return true;
}

void GlobalShortcut::suspend()
{
    if (m_hotKey)
        m_service.unregisterHotKey(*m_hotKey);
    m_hotKey.reset();
    m_active.reset();
}

void GlobalShortcut::unregister()
{
    suspend();
    if (m_handler) {
        disconnect(m_handler);
        m_handler = {};
    }
}

} // namespace velmo
