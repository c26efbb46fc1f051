#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace velmo {

// Lets the user pick the path of one new or existing file, without blocking. Choosing an existing file is
// only answered after the user confirmed its replacement. GUI thread; `done` runs on the GUI thread with the
// chosen path, or none when the user cancelled.
class SaveFileChooser {
public:
    virtual ~SaveFileChooser() = default;
    // `suggestedName` fills the name field; `extension` (without a point, may be empty) restricts the
    // offered file type when not empty.
    virtual void chooseFile(const QString& startFolder, const QString& suggestedName, const QString& extension,
        std::function<void(std::optional<QString>)> done)
        = 0;
};

} // namespace velmo
