#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace velmo {

// Lets the user pick one folder, without blocking. GUI thread; `done` runs on the GUI thread with the
// chosen folder's path, or none when the user cancelled.
class FolderChooser {
public:
    virtual ~FolderChooser() = default;
    virtual void chooseFolder(const QString& startFolder, const QString& prompt, const QString& message,
        std::function<void(std::optional<QString>)> done)
        = 0;
    // Brings the chooser being shown to the front; false when none is shown.
    virtual bool raise() { return false; }
};

} // namespace velmo
