#pragma once

#include <QFuture>
#include <QString>
#include <optional>

namespace velmo {

// Lets the user pick one folder, without blocking. GUI thread; the answer finishes on the GUI thread with the
// chosen folder's path, or none when the user cancelled (it ends cancelled when the chooser goes unanswered).
class FolderChooser {
public:
    virtual ~FolderChooser() = default;
    virtual QFuture<std::optional<QString>> chooseFolder(
        const QString& startFolder, const QString& prompt, const QString& message)
        = 0;
    // Brings the chooser being shown to the front; false when none is shown.
    virtual bool raise() { return false; }
};

} // namespace velmo
