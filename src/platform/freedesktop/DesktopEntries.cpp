#include "platform/freedesktop/DesktopEntries.h"

#include "platform/DesktopFiles.h"
#include "platform/freedesktop/InotifyEvents.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSocketNotifier>
#include <sys/inotify.h>

namespace velmo {

namespace {
    // Entries coming, going or rewritten, and a watched folder itself going.
    constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE
        | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    // In the folder above: only an applications folder appearing or going matters.
    constexpr uint32_t kParentEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

} // namespace

DesktopEntries::DesktopEntries()
    : DesktopEntries(DesktopFiles::applicationFolders())
{
}

DesktopEntries::DesktopEntries(const QStringList& applicationFolders)
    : m_folders(applicationFolders)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleTime);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        watch(); // first, so that a change made while reading is not missed
        load();
        Q_EMIT reloaded();
    });
    watch();
    load();
}

DesktopEntries::~DesktopEntries() = default;

void DesktopEntries::watch()
{
    delete m_notifier;
    m_notifier = nullptr;
    m_parentWatches.clear();
    m_inotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!m_inotify)
        return;
    for (const QString& folder : std::as_const(m_folders)) {
        // The folder above tells when the applications folder itself is made (the first installation into
        // $XDG_DATA_HOME makes it).
        const QString parent = QFileInfo(folder).absolutePath();
        const int parentWatch
            = ::inotify_add_watch(m_inotify.get(), QFile::encodeName(parent).constData(), kParentEvents);
        if (parentWatch >= 0)
            m_parentWatches.insert(parentWatch);
        if (!QFileInfo(folder).isDir())
            continue;
        ::inotify_add_watch(m_inotify.get(), QFile::encodeName(folder).constData(), kFolderEvents);
        QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            ::inotify_add_watch(m_inotify.get(), QFile::encodeName(it.next()).constData(), kFolderEvents);
    }
    m_notifier = new QSocketNotifier(m_inotify.get(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DesktopEntries::readEvents);
}

void DesktopEntries::readEvents()
{
    QSet<QString> names; // of the applications folders, as their parents see them
    for (const QString& folder : std::as_const(m_folders))
        names.insert(QFileInfo(folder).fileName());
    bool changed = false;
    for (const InotifyEvent& event : readInotifyEvents(m_inotify.get())) {
        const bool folder = event.mask & IN_ISDIR;
        if (event.mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF))
            changed = true;
        else if (m_parentWatches.contains(event.watch))
            changed = changed || (folder && names.contains(event.name)); // not the other things kept there
        else
            changed = changed || folder || event.name.endsWith(QLatin1String(".desktop"));
    }
    if (changed)
        m_settle.start();
}

void DesktopEntries::load()
{
    m_entries.clear();
    for (const DesktopFiles::Entry& entry : DesktopFiles::readAll(m_folders))
        m_entries.append(Entry { entry.id, entry.name, entry.wmClass, entry.executable });
}

std::optional<DesktopEntries::Entry> DesktopEntries::resolve(
    const QString& gtkApplicationId, const QString& wmInstance, const QString& wmClass, const QString& exe) const
{
    auto find = [this](auto pred) -> std::optional<Entry> {
        for (const Entry& e : m_entries)
            if (pred(e))
                return e;
        return std::nullopt;
    };
    auto same
        = [](const QString& a, const QString& b) { return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0; };
    if (auto e = find([&](const Entry& entry) { return same(gtkApplicationId, entry.id); }))
        return e;
    const auto ownID = [&](const Entry& entry, const QString& part) {
        return same(part, entry.id) || same(part, entry.id.section(QLatin1Char('.'), -1));
    };
    for (const QString& part : { wmClass, wmInstance }) {
        // Entries may share a window class (an editor and its client, say): the one whose program or own ID is
        // the window's is meant, not whichever comes first in the folders.
        QList<Entry> sharing;
        for (const Entry& entry : m_entries)
            if (same(part, entry.wmClass))
                sharing.append(entry);
        if (sharing.isEmpty())
            continue;
        for (const Entry& entry : sharing)
            if (same(exe, entry.executable))
                return entry;
        for (const QString& name : { wmInstance, wmClass, exe })
            for (const Entry& entry : sharing)
                if (ownID(entry, name))
                    return entry;
        return sharing.first();
    }
    for (const QString& part : { wmClass, wmInstance })
        if (auto e = find([&](const Entry& entry) {
                return same(part, entry.id) || same(part, entry.id.section(QLatin1Char('.'), -1));
            }))
            return e;
    if (auto e = find([&](const Entry& entry) { return same(exe, entry.executable); }))
        return e;
    return std::nullopt;
}

} // namespace velmo
