#pragma once

#include <QString>
#include <optional>

namespace velmo {

// The per-user private folder (0700, owned by us) that holds every temporary file of the program: movie
// copies for frame reading, drag files. Made on first use under $XDG_RUNTIME_DIR, else the temp dir. Any thread.
class PrivateTempFolder {
public:
    // The folder's path, made when missing; none when it cannot be made or is not ours alone.
    static std::optional<QString> path();
    // The same check on a folder of the caller's choosing (tests).
    static std::optional<QString> ensure(const QString& folder);
    // Writes bytes to a new file "<prefix><uuid>.<extension>" inside the folder, mode 0600. The name is built
    // from a sanitised extension only; none when the folder or the write fails.
    static std::optional<QString> writeFile(const QString& prefix, const QString& extension, const QByteArray& bytes);
    // Keeps letters and digits of an outside extension, at most 16; "bin" when nothing is left.
    static QString sanitisedExtension(const QString& extension);
};

} // namespace velmo
