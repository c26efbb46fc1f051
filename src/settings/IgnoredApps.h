#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace velmo {

// The list of ignored applications as the Privacy page edits it: the model holds it as application IDs (desktop
// file IDs, or window classes), one a line; the page shows them sorted, adds one picked from the installed
// applications and removes one. Plain functions; any thread.
namespace IgnoredApps {
    // The IDs of the text: split at line breaks, empty lines dropped, sorted by plain comparison (capitals first).
    QStringList ids(const QString& text);
    // The text without any line equal to `id`; the last one removed leaves an empty text.
    QString without(const QString& text, const QString& id);
    // The text with `id` at its sorted place, unless it is there already in any case; none when the ID is
    // malformed (DesktopFiles::isValidID, the rule the application chooser offers by).
    std::optional<QString> with(const QString& text, const QString& id);
    // The name to show: the installed desktop entry's name, else the known password managers' name, else the ID.
    QString name(const QString& id, const QStringList& applicationFolders);
} // namespace IgnoredApps

} // namespace velmo
