#pragma once

#include "app/prefs/KeyShortcut.h"

#include <QString>
#include <array>
#include <optional>

namespace velmo {

// The nine actions that have a keyboard shortcut. Only `open` is system-wide; the others act in the shelf.
enum class ShortcutAction { open, search, previous, next, preview, copy, plainCopy, save, deleteItem };

namespace ShortcutActions {
    inline constexpr std::array<ShortcutAction, 9> allCases { ShortcutAction::open, ShortcutAction::search,
        ShortcutAction::previous, ShortcutAction::next, ShortcutAction::preview, ShortcutAction::copy,
        ShortcutAction::plainCopy, ShortcutAction::save, ShortcutAction::deleteItem };

    // The stored name ("open", "plainCopy", "delete", ...).
    QString rawValue(ShortcutAction action);
    std::optional<ShortcutAction> fromRawValue(const QString& raw);
    // The action as the shortcuts page and the conflict message name it.
    QString title(ShortcutAction action);
    KeyShortcut defaultShortcut(ShortcutAction action);
    // Shift + Command + Space, taken at launch when the default hot key is held by another program.
    KeyShortcut fallbackHotKey();
} // namespace ShortcutActions

} // namespace velmo
