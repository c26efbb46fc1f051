#pragma once

#include "platform/HotKeyService.h"

#include <QList>
#include <QMap>
#include <QSet>

namespace velmo::test {

// Hot keys held in memory. Combinations listed in `taken` are refused as another client's; `press` plays a
// press of a held combination. Records every call.
class FakeHotKeyService : public HotKeyService {
public:
    struct Combo {
        quint32 keysym;
        KeyModifiers modifiers;
        bool operator==(const Combo&) const = default;
    };

    Result registerHotKey(quint32 id, quint32 keysym, KeyModifiers modifiers) override
    {
        calls << QStringLiteral("register %1").arg(id);
        if (held.contains(id))
            return Result::unavailable;
        if (taken.contains(Combo { keysym, modifiers }))
            return Result::taken;
        held.insert(id, Combo { keysym, modifiers });
        return Result::registered;
    }
    void unregisterHotKey(quint32 id) override
    {
        calls << QStringLiteral("unregister %1").arg(id);
        held.remove(id);
    }

    // Presses the combination: every registration holding it is told.
    void press(quint32 keysym, KeyModifiers modifiers)
    {
        for (auto it = held.cbegin(); it != held.cend(); ++it) {
            if (it.value() == Combo { keysym, modifiers }) {
                Q_EMIT pressed(it.key());
                return;
            }
        }
    }

    QList<Combo> taken;
    QMap<quint32, Combo> held;
    QStringList calls;
};

} // namespace velmo::test
