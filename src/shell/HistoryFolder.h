#pragma once

#include <QString>
#include <tl/expected.hpp>

namespace velmo {

// The folder the history lives in: $XDG_DATA_HOME/Velmo, or a fresh private temporary folder for the
// demonstration. Checked before the history is opened, so that the history is never written into a folder
// another user owns. Any thread.
namespace HistoryFolder {
    // $XDG_DATA_HOME/Velmo (~/.local/share/Velmo).
    QString standardPath();
    // Answers the folder to open the history in, or the sentence of why it cannot be used. The folder
    // itself is made by the store; here the path is checked: a symbolic link is followed only to a folder
    // of this user, and an existing folder (or its nearest existing parent) must belong to this user or
    // be a system folder that only its owner may write.
    tl::expected<QString, QString> check(const QString& folder);
    // A new folder "VelmoPreview-<uuid>" inside the private temporary folder.
    tl::expected<QString, QString> makeDemoFolder();
} // namespace HistoryFolder

} // namespace velmo
