#pragma once

#include "platform/KeyStream.h"

#include <QObject>

namespace velmo {

// System-wide hot keys: a key combination that reaches the program whichever window has the focus. Each
// registration is named by the caller's id; several may be held at once (a new key is taken before the old
// one is let go). Presses are announced by `pressed`, once per press: held keys that repeat do not press
// again. GUI thread.
class HotKeyService : public QObject {
    Q_OBJECT
public:
    enum class Result {
        registered,
        taken, // another client holds the combination
        noSuchKey, // no key of the current layout gives the keysym
        unavailable, // no display, or the id is in use
    };

    using QObject::QObject;
    ~HotKeyService() override = default;

    // Takes the key that gives `keysym` on the first level of the current layout, with exactly `modifiers`
    // held (Caps Lock and Num Lock do not matter).
    virtual Result registerHotKey(quint32 id, quint32 keysym, KeyModifiers modifiers) = 0;
    // Lets go of the hot key; unknown ids are ignored.
    virtual void unregisterHotKey(quint32 id) = 0;

Q_SIGNALS:
    void pressed(quint32 id);
};

} // namespace velmo
