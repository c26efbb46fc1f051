#pragma once

#include <QString>
#include <functional>

namespace velmo {

// Watches one folder for entries being added, removed, renamed or written, and for the folder itself
// going away. GUI thread; the handler runs on the GUI thread.
class FolderWatcher {
public:
    enum class Event {
        entriesChanged, // an entry was created, removed, renamed, written or closed after writing
        folderGone, // the folder itself was deleted, renamed, moved or its file system unmounted
    };
    using Handler = std::function<void(Event)>;

    virtual ~FolderWatcher() = default;

    // Ends any earlier watch, then watches `path`; false when the folder cannot be opened or watched.
    virtual bool watch(const QString& path, Handler handler) = 0;
    // Ends the watch; safe when idle. No event is delivered afterwards.
    virtual void unwatch() = 0;
};

} // namespace velmo
