#pragma once

#include "platform/KeyStream.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace velmo {

// One keyboard shortcut in its stored form: the key's virtual key code (the key's position, as the
// stored bindings number keys), the modifier flags reduced to Shift, Control, Option and Command, and the
// key's display name. On Linux the flags map as Command = Ctrl, Option = Alt, Control = Super. A value.
struct KeyShortcut {
    static constexpr quint64 shift = 0x20000;
    static constexpr quint64 control = 0x40000;
    static constexpr quint64 option = 0x80000;
    static constexpr quint64 command = 0x100000;
    static constexpr quint64 modifierMask = shift | control | option | command;

    quint16 keyCode = 0;
    quint64 modifiers = 0;
    QString key;

    bool operator==(const KeyShortcut&) const = default;

    // The same key and modifiers (under the mask of the four); the key names do not take part.
    bool sameKeys(const KeyShortcut& other) const
    {
        return keyCode == other.keyCode && (modifiers & modifierMask) == (other.modifiers & modifierMask);
    }

    // The shortcut as the user reads it: "Ctrl+Shift+V", "Alt+Shift+Space", "↵".
    QString display() const;
    // The modifiers as the desktop's hot-key service takes them.
    KeyModifiers keyModifiers() const;
    // The keysym of the key on the first level of a US layout; nothing for key codes outside the table.
    std::optional<quint32> keysym() const;

    // The display name of a key without a printable character (Return, arrows, function keys, ...);
    // nothing for other keys.
    static std::optional<QString> specialKeyName(quint16 keyCode);
    // True when the key's special name begins with "F" (F1 to F20).
    static bool isFunctionKey(quint16 keyCode);
    // The virtual key code of an unmodified keysym (letters in either case); nothing for unknown keysyms.
    static std::optional<quint16> keyCodeForKeysym(quint32 keysym);
    // The name a key is stored with: its special name, else the character it types, in upper case.
    static QString keyName(quint16 keyCode);
    // Modifier flags from the desktop's modifiers (Ctrl = Command, Alt = Option, Super = Control).
    static quint64 modifiersFrom(KeyModifiers modifiers);
};

} // namespace velmo
