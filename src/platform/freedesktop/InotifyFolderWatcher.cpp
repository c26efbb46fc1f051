/*
 * Turns the inotify events of one folder into two signals, entriesChanged() and folderGone().
 * watch() builds a fresh descriptor and notifier, the notifier calls readEvents() when events
 * wait, and unwatch() tears both down, also from the destructor and before each new watch.
 */
#include "platform/freedesktop/InotifyFolderWatcher.h"

#include "platform/freedesktop/InotifyEvents.h"

#include <QFile>
#include <QSocketNotifier>
#include <sys/inotify.h>

namespace velmo {

namespace {
    // Entry changes, plus writes to entries so that a file still being written keeps postponing a scan.
    constexpr uint32_t kEntryEvents
        = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;
    // A rename of the folder counts as its end too: inotify follows the folder itself, so the
    // watched path would no longer lead to it.
    constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
} // namespace

InotifyFolderWatcher::InotifyFolderWatcher(QObject* parent)
    : FolderWatcher(parent)
{
}

InotifyFolderWatcher::~InotifyFolderWatcher() { unwatch(); }

bool InotifyFolderWatcher::watch(const QString& path)
{
    unwatch();
    const QByteArray native = QFile::encodeName(path);
    // A NUL inside would cut the C string short and so name another path.
    if (native.isEmpty() || native.contains('\0'))
        return false;
    m_inotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!m_inotify)
        return false;
    if (::inotify_add_watch(m_inotify.get(), native.constData(), kEntryEvents | kSelfEvents | IN_ONLYDIR) < 0) {
        unwatch();
        return false;
    }
    m_notifier = new QSocketNotifier(m_inotify.get(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    return true;
}

void InotifyFolderWatcher::unwatch()
{
    // The notifier goes before the descriptor it listens on is closed.
    delete m_notifier;
    m_notifier = nullptr;
    m_inotify.reset(); // also removes the watch
}

void InotifyFolderWatcher::readEvents()
{
    bool changed = false;
    bool gone = false;
    // One batch of events gives at most one signal, and folderGone() wins over entriesChanged().
    // An overflow means that events were lost, so it counts as a change.
    for (const InotifyEvent& event : readInotifyEvents(m_inotify.get())) {
        if (event.mask & kSelfEvents)
            gone = true;
        else if (event.mask & (kEntryEvents | IN_Q_OVERFLOW))
            changed = true;
    }
    if (gone && m_notifier)
        m_notifier->setEnabled(false); // nothing more will come from this watch
    if (gone)
        Q_EMIT folderGone();
    else if (changed)
        Q_EMIT entriesChanged();
}

} // namespace velmo
