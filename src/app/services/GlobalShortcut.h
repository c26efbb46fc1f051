#pragma once

#include "app/prefs/KeyShortcut.h"

#include <QMetaObject>
#include <QObject>
#include <optional>

namespace velmo {

class HotKeyService;

// The program's one system-wide hot key (the binding that shows and hides the shelf), held through the
// desktop's hot-key service. A new key is taken before the old one is let go, so a refused change leaves the
// old key working. GUI thread; the shell owns the one instance.
class GlobalShortcut : public QObject {
    Q_OBJECT
public:
    explicit GlobalShortcut(HotKeyService& service, QObject* parent = nullptr);
    ~GlobalShortcut() override;

    // Makes the shortcut the hot key: true when it is held (at once when it already is), false when the
    // desktop refused it; then the earlier key stays in force.
    bool registerShortcut(const KeyShortcut& shortcut);
    // Lets go of the hot key only, keeping the press handler (for the time of a recording).
    void suspend();
    // Lets go of the hot key and the press handler.
    void unregister();

    std::optional<KeyShortcut> active() const { return m_active; }
    bool isRegistered() const { return m_hotKey.has_value(); }
    quint32 nextID() const { return m_nextID; }

Q_SIGNALS:
    // The hot key was pressed.
    void pressed();

private:
    HotKeyService& m_service;
    std::optional<quint32> m_hotKey;
    QMetaObject::Connection m_handler;
    std::optional<KeyShortcut> m_active;
    quint32 m_nextID = 0;
};

} // namespace velmo
