#pragma once

#include "capture/SnippetExpander.h"
#include "model/Clip.h"
#include "platform/Scheduler.h"

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace velmo {

// What the application model offers around text shortcuts: it owns the one expander, switches it on and
// off, feeds it the stored shortcuts and answers the shortcut editor. Implemented by the application
// model; GUI thread.
class TextShortcutOwner {
public:
    // How often the model looks again for trust while text shortcuts wait for it.
    static constexpr Scheduler::Duration trustRetryInterval { 1500 };

    virtual ~TextShortcutOwner() = default;

    // The one expander, made on first use with the model's own clipboard monitor and kept for the model's
    // life; nothing else is set on it (onExpand stays unset).
    virtual SnippetExpander& expander() = 0;
    // With text shortcuts on, outside the demonstration build and with at least one shortcut: starts the
    // expander when trusted (and drops the retry timer), else stops it and, unless one runs, starts a
    // repeating retry timer of trustRetryInterval that calls this again. Otherwise stops the expander and
    // drops the timer.
    virtual void updateExpander() = 0;
    // Reads every shortcut from the store, publishes them when they changed (none when the read fails),
    // hands them to the expander grouped by abbreviation (SnippetExpander::group) and runs updateExpander().
    // When shortcuts exist but the setting was never written (outside the demonstration build), turns text
    // shortcuts on instead, asking for trust where it is missing.
    virtual void reloadSnippets() = 0;
    // The number of stored shortcuts with exactly this abbreviation whose item is not among `excluding`.
    virtual int shortcutUsers(const QString& abbreviation, const QSet<QString>& excluding) = 0;
    // Stores the abbreviation as typed (validated and trimmed again by the store) for the items, sorted;
    // then refreshes the list, reloads the shortcuts, turns text shortcuts on and answers none. A failure
    // answers its sentence.
    virtual QFuture<std::optional<QString>> setShortcut(const QString& abbreviation, const QList<Clip>& items) = 0;
};

} // namespace velmo
