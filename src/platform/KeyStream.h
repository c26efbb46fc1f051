#pragma once

#include <QFlags>
#include <QMetaType>
#include <QObject>
#include <QString>

namespace velmo {

// Modifier keys as Linux names them. The program's paste key combination is Ctrl+V.
enum class KeyModifier : quint32 {
    shift = 1u << 0,
    ctrl = 1u << 1,
    alt = 1u << 2,
    super = 1u << 3,
    capsLock = 1u << 4,
};
Q_DECLARE_FLAGS(KeyModifiers, KeyModifier)

// Keysym values (the X/xkbcommon keysym numbering) of the keys the program names.
namespace Keysym {
    inline constexpr quint32 v = 0x0076;
    inline constexpr quint32 backSpace = 0xff08;
    inline constexpr quint32 tab = 0xff09;
    inline constexpr quint32 isoLeftTab = 0xfe20;
    inline constexpr quint32 returnKey = 0xff0d;
    inline constexpr quint32 escape = 0xff1b;
    inline constexpr quint32 home = 0xff50;
    inline constexpr quint32 left = 0xff51;
    inline constexpr quint32 up = 0xff52;
    inline constexpr quint32 right = 0xff53;
    inline constexpr quint32 down = 0xff54;
    inline constexpr quint32 pageUp = 0xff55;
    inline constexpr quint32 pageDown = 0xff56;
    inline constexpr quint32 end = 0xff57;
    inline constexpr quint32 keypadEnter = 0xff8d;
    inline constexpr quint32 deleteKey = 0xffff;
} // namespace Keysym

// One key press seen in the session.
struct KeyEvent {
    quint32 keycode = 0; // the hardware key code (as KeyPoster::pasteKeyCode() counts)
    quint32 keysym = 0; // what the key gives with the modifiers held (Shift+Tab gives isoLeftTab)
    QString text; // the characters it types with the modifiers held; empty for keys that type none
    QString textIgnoringModifiers; // the characters of the key's first level in the current layout
    KeyModifiers modifiers; // held or locked when the key went down

    bool operator==(const KeyEvent&) const = default;
};

// The session's global key stream: key presses typed into other applications and pointer-button presses.
// Keys the program posted itself and keys typed into the program's own windows never arrive. Signals are
// emitted on the GUI thread, a moment after the event, in event order; a receiver may connect or
// disconnect others meanwhile. The stream listens only while something is connected to it.
class KeyStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Makes sure the stream listens, for receivers connected before or after the call; false when it cannot
    // be had (then no signal will come). Listening ends by itself once nothing is connected.
    virtual bool start() = 0;

Q_SIGNALS:
    void keyDown(const velmo::KeyEvent& event);
    void pointerDown();
};

} // namespace velmo

Q_DECLARE_OPERATORS_FOR_FLAGS(velmo::KeyModifiers)
