#pragma once

#include "platform/FolderWatcher.h"

#include <QObject>

class QSocketNotifier;

namespace velmo {

// Watches one folder through inotify, read through a socket notifier on the GUI thread. An open descriptor
// on the folder itself tells where it is after a move (through /proc/self/fd). GUI thread.
class InotifyFolderWatcher final : public QObject, public FolderWatcher {
public:
    explicit InotifyFolderWatcher(QObject* parent = nullptr);
    ~InotifyFolderWatcher() override;

    bool watch(const QString& path, Handler handler) override;
    void unwatch() override;
    std::optional<QString> currentPath() const override;

private:
    void readEvents();

    int m_inotify = -1;
    int m_watch = -1;
    int m_folder = -1;
    bool m_gone = false;
    QSocketNotifier* m_notifier = nullptr;
    Handler m_handler;
};

} // namespace velmo
