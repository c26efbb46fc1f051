#pragma once

#include "platform/FolderWatcher.h"
#include "platform/UniqueFd.h"

class QSocketNotifier;

namespace velmo {

// Watches one folder through inotify, read through a socket notifier on the GUI thread. No descriptor on
// the folder is kept open, so its removal is reported at once. GUI thread.
class InotifyFolderWatcher final : public FolderWatcher {
    Q_OBJECT
public:
    explicit InotifyFolderWatcher(QObject* parent = nullptr);
    ~InotifyFolderWatcher() override;

    bool watch(const QString& path) override;
    void unwatch() override;

private:
    void readEvents();

    UniqueFd m_inotify;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace velmo
