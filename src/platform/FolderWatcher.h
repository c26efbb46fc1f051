#pragma once

#include <QObject>
#include <QString>

namespace velmo {

// Watches one folder for entries being added, removed, renamed or written, and for the folder itself
// going away. GUI thread; its signals are emitted on the GUI thread.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Ends any earlier watch, then watches `path`; false when the folder cannot be opened or watched.
    virtual bool watch(const QString& path) = 0;
    // Ends the watch; safe when idle. No signal is emitted afterwards, also none already under way.
    virtual void unwatch() = 0;

Q_SIGNALS:
    // An entry was created, removed, renamed, written or closed after writing.
    void entriesChanged();
    // The folder itself was deleted, renamed, moved or its file system unmounted; the watch has ended.
    void folderGone();
};

} // namespace velmo
