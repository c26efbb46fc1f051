/*
 * Answers all questions about a shortcut action from one static table: its stored name, its title
 * and its default keys. Lookups by action index the table directly, and the lookup by name walks
 * allCases and compares.
 */
#include "app/prefs/ShortcutAction.h"

namespace velmo::ShortcutActions {

namespace {
    struct ActionInfo {
        const char* raw;
        const char* title;
        quint16 keyCode;
        quint64 modifiers;
        const char* key;
    };

    const ActionInfo& info(ShortcutAction action)
    {
        // Rows must stand in the order of the ShortcutAction enumerators, since the enumerator's
        // number is the row index: preview is number 4 and takes the fifth row. A new action needs
        // its row at the same position and an entry in allCases.
        static const ActionInfo table[] = {
            { "open", "Open or close Velmo", 49, KeyShortcut::option | KeyShortcut::shift, "Space" },
            { "search", "Search your clipboard", 3, KeyShortcut::command, "F" },
            { "previous", "Previous card", 123, 0, "←" },
            { "next", "Next card", 124, 0, "→" },
            { "preview", "Preview a card", 49, 0, "Space" },
            { "copy", "Copy selected item", 36, 0, "↵" },
            { "plainCopy", "Copy as plain text", 36, KeyShortcut::shift, "↵" },
            { "save", "Save or unsave", 1, KeyShortcut::command, "S" },
            { "delete", "Delete selected item", 51, 0, "⌫" },
        };
        return table[static_cast<int>(action)];
    }
} // namespace

QString rawValue(ShortcutAction action) { return QString::fromLatin1(info(action).raw); }

// Matches the stored name, not the enumerator: "delete" gives deleteItem, while "deleteItem" gives
// nullopt.
std::optional<ShortcutAction> fromRawValue(const QString& raw)
{
    for (const ShortcutAction action : allCases) {
        if (rawValue(action) == raw)
            return action;
    }
    return std::nullopt;
}

QString title(ShortcutAction action) { return QString::fromUtf8(info(action).title); }

KeyShortcut defaultShortcut(ShortcutAction action)
{
    const ActionInfo& i = info(action);
    // Key names such as "←" are not Latin-1, hence the UTF-8 conversion.
    return KeyShortcut { i.keyCode, i.modifiers, QString::fromUtf8(i.key) };
}

KeyShortcut fallbackHotKey()
{
    // Same key as the default of open, with Command in place of Option.
    return KeyShortcut { 49, KeyShortcut::shift | KeyShortcut::command, QStringLiteral("Space") };
}

} // namespace velmo::ShortcutActions
