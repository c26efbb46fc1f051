#include "platform/x11/InotifyFolderWatcher.h"

#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace {
    // Entry changes, plus writes to entries so that a file still being written keeps postponing the scan.
    constexpr uint32_t kEntryEvents
        = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;
    constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
} // namespace

InotifyFolderWatcher::InotifyFolderWatcher(QObject* parent)
    : QObject(parent)
{
}

InotifyFolderWatcher::~InotifyFolderWatcher() { unwatch(); }

bool InotifyFolderWatcher::watch(const QString& path, Handler handler)
{
    unwatch();
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return false;
    m_folder = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        return false;
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0) {
        unwatch();
        return false;
    }
    // Watch the open folder itself, so that a folder swapped in between the open and the watch is not
    // mistaken for the one we hold.
    const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(m_folder);
    m_watch = ::inotify_add_watch(m_inotify, procPath.constData(), kEntryEvents | kSelfEvents | IN_ONLYDIR);
    if (m_watch < 0)
        m_watch = ::inotify_add_watch(m_inotify, native.constData(), kEntryEvents | kSelfEvents | IN_ONLYDIR);
    if (m_watch < 0) {
        unwatch();
        return false;
    }
    m_handler = std::move(handler);
    m_gone = false;
    m_notifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    return true;
}

void InotifyFolderWatcher::unwatch()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_inotify >= 0)
        ::close(m_inotify); // also removes the watch
    if (m_folder >= 0)
        ::close(m_folder);
    m_inotify = m_watch = m_folder = -1;
    m_handler = nullptr;
    m_gone = false;
}

std::optional<QString> InotifyFolderWatcher::currentPath() const
{
    if (m_folder < 0 || m_gone)
        return std::nullopt;
    struct stat st {};
    if (::fstat(m_folder, &st) != 0 || st.st_nlink == 0)
        return std::nullopt; // removed, though still open here
    char buffer[4096];
    const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(m_folder);
    const ssize_t n = ::readlink(procPath.constData(), buffer, sizeof buffer);
    if (n <= 0 || size_t(n) >= sizeof buffer)
        return std::nullopt;
    const QString path = QFile::decodeName(QByteArray(buffer, int(n)));
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return path;
}

void InotifyFolderWatcher::readEvents()
{
    alignas(struct inotify_event) char buffer[16 * 1024];
    bool changed = false;
    bool gone = false;
    for (;;) {
        const ssize_t n = ::read(m_inotify, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED))
                gone = true;
            else if (event->mask & (kEntryEvents | IN_Q_OVERFLOW))
                changed = true;
            at += ssize_t(sizeof(struct inotify_event)) + event->len;
        }
    }
    // A moved folder is still watched through the same descriptor; it is gone only when it no longer
    // has a path.
    if (gone && !currentPath()) {
        m_gone = true;
        if (m_notifier)
            m_notifier->setEnabled(false);
    }
    Handler handler = m_handler; // the handler may end or restart the watch
    if (!handler)
        return;
    if (m_gone)
        handler(Event::folderGone);
    else if (gone)
        handler(Event::folderMoved);
    else if (changed)
        handler(Event::entriesChanged);
}

} // namespace velmo
