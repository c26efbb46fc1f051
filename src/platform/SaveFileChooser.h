#pragma once

#include <QFuture>
#include <QString>
#include <optional>

namespace velmo {

// Lets the user pick the path of one new or existing file, without blocking. Choosing an existing file is
// only answered after the user confirmed its replacement. GUI thread; the answer finishes on the GUI thread with
// the chosen path, or none when the user cancelled (it ends cancelled when the chooser goes unanswered).
class SaveFileChooser {
public:
    virtual ~SaveFileChooser() = default;
    // `suggestedName` fills the name field; `extension` (without a point, may be empty) restricts the
    // offered file type when not empty.
    virtual QFuture<std::optional<QString>> chooseFile(
        const QString& startFolder, const QString& suggestedName, const QString& extension)
        = 0;
};

} // namespace velmo
