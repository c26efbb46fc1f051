#pragma once

#include "platform/FolderWatcher.h"
#include "platform/UniqueFd.h"

#include <QObject>

class QSocketNotifier;

namespace velmo {

// Watches one folder through inotify, read through a socket notifier on the GUI thread. No descriptor on
// the folder is kept open, so its removal is reported at once. GUI thread.
class InotifyFolderWatcher final : public QObject, public FolderWatcher {
public:
    explicit InotifyFolderWatcher(QObject* parent = nullptr);
    ~InotifyFolderWatcher() override;

    bool watch(const QString& path, Handler handler) override;
    void unwatch() override;

private:
    void readEvents();

    UniqueFd m_inotify;
    QSocketNotifier* m_notifier = nullptr;
    Handler m_handler;
};

} // namespace velmo
