/*
 * Watches one folder and reports image files that appear in it once they are fully written and
 * recognised as screenshots. Folder events do not read anything themselves: they restart a settle
 * timer, and when it fires the folder is either scanned against the names already known or, if it
 * was lost, looked up again through its bookmark. A file that is still growing stays pending over
 * a limited number of scans. start() and stop() reset this state, and payload() later turns a
 * reported file into clipboard content.
 */
#include "capture/ScreenshotWatcher.h"

#include "platform/FolderBookmark.h"
#include "platform/FolderChooser.h"
#include "platform/PlatformTexts.h"
#include "platform/RegularFile.h"
#include "platform/ScreenshotDetector.h"
#include "platform/UniformType.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcScreenshots, "app.velmo.screenshots")

namespace velmo {

namespace {
    // Judges by the file name's suffix alone, so nothing is opened for files that are not images.
    std::optional<QString> imageType(const QString& fileName)
    {
        const auto type = UniformType::fromFilenameExtension(QFileInfo(fileName).suffix());
        if (!type || !type->conformsTo(QStringLiteral("public.image")))
            return std::nullopt;
        return type->identifier();
    }
} // namespace

ScreenshotWatcher::ScreenshotWatcher(FolderWatcher& watcher, FolderBookmark& bookmarks, ScreenshotDetector& detector,
    Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_watcher(watcher)
    , m_bookmarks(bookmarks)
    , m_detector(detector)
    , m_scheduler(scheduler)
{
    // Connected once for the object's life; handle() ignores events that arrive while nothing is
    // being watched.
    connect(&m_watcher, &FolderWatcher::entriesChanged, this, [this] { handle(false); });
    connect(&m_watcher, &FolderWatcher::folderGone, this, [this] { handle(true); });
}

ScreenshotWatcher::~ScreenshotWatcher()
{
    stop();
    // stop() leaves a scheduled bookmark renewal in place, so it needs its own cancel here.
    m_scheduler.cancel(m_renewWork);
}

QString ScreenshotWatcher::folderLostMessage()
{
    return QStringLiteral("Can’t watch your screenshot folder · Choose it again in Settings.");
}

std::optional<QString> ScreenshotWatcher::folder() const
{
    if (!m_isRunning)
        return std::nullopt;
    return m_folder;
}

bool ScreenshotWatcher::start(const QByteArray& bookmark)
{
    // Stopping first means a failed start leaves the watcher idle, not on the previous folder.
    stop();
    const auto resolved = m_bookmarks.resolve(bookmark);
    if (!resolved)
        return false;
    // Kept because recover() resolves it again to find a folder that was moved.
    m_bookmark = bookmark;
    if (!watchFolder(resolved->path)) {
        m_bookmark.clear();
        return false;
    }
    if (resolved->stale)
        renew(resolved->path);
    return true;
}

void ScreenshotWatcher::stop()
{
    m_watcher.unwatch();
    m_scheduler.cancel(m_scanWork);
    m_scanWork = 0;
    m_folder.clear();
    m_known.clear();
    m_pending.clear();
    m_lost = false;
    m_isRunning = false;
}

bool ScreenshotWatcher::watchFolder(const QString& path)
{
    m_watcher.unwatch();
    m_scheduler.cancel(m_scanWork);
    m_scanWork = 0;
    m_known.clear();
    m_pending.clear();
    m_lost = false;
    m_isRunning = false;
    // Watching begins before the listing is taken. In the opposite order, a file created between
    // the two steps would be neither known nor announced by an event.
    if (!m_watcher.watch(path))
        return false;
    // Must be set before listing(), which reads it.
    m_folder = path;
    m_isRunning = true;
    // Whatever is there now was not made while we watched.
    const QStringList names = listing();
    m_known = QSet<QString>(names.begin(), names.end());
    return true;
}

// Replaces a stale bookmark with a fresh one for the same folder. The signal goes out through the
// scheduler with no delay, and cancelling the earlier job means just the newest bookmark is
// announced.
void ScreenshotWatcher::renew(const QString& path)
{
    const auto fresh = m_bookmarks.make(path);
    if (!fresh)
        return; // the watch goes on with the folder found
    m_bookmark = *fresh;
    m_scheduler.cancel(m_renewWork);
    m_renewWork = m_scheduler.after(Scheduler::Duration(0), this, [this, data = *fresh] {
        m_renewWork = 0;
        Q_EMIT bookmarkRenewed(data);
    });
}

void ScreenshotWatcher::handle(bool folderGone)
{
    if (!m_isRunning)
        return;
    // Moved, renamed or deleted: after the settle time the bookmark tells where it is, if anywhere (a
    // folder being replaced may take a moment to reappear).
    if (folderGone)
        m_lost = true;
    scheduleScan();
}

// Each call restarts the wait, so a burst of changes ends in one scan, settleTime after the last
// of them.
void ScreenshotWatcher::scheduleScan()
{
    m_scheduler.cancel(m_scanWork);
    m_scanWork = m_scheduler.after(settleTime, this, [this] {
        m_scanWork = 0;
        // Decided when the timer fires, so an ordinary change arriving after the loss still leads
        // to recover().
        if (m_lost)
            recover();
        else
            scan();
    });
}

void ScreenshotWatcher::recover()
{
    const auto resolved = m_bookmarks.resolve(m_bookmark);
    // Success takes a new listing as known, so files that arrived while the folder was away are
    // not reported.
    if (resolved && watchFolder(resolved->path)) {
        qCInfo(lcScreenshots) << "screenshot folder was moved or replaced; watching it again";
        if (resolved->stale)
            renew(resolved->path);
        return;
    }
    qCInfo(lcScreenshots) << "screenshot folder is gone";
    // Stopped before the signal, so a listener already sees an idle watcher and may start it
    // again.
    stop();
    Q_EMIT status(folderLostMessage());
}

QStringList ScreenshotWatcher::listing() const
{
    // Hidden entries (names beginning with a dot) are never listed.
    return QDir(m_folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
}

bool ScreenshotWatcher::looksComplete(const QString& path, const QString& type, Pending& pending)
{
    const auto status = RegularFile::status(path);
    if (!status || status->size == 0)
        return false;
    // Compared before the new values overwrite those of the previous scan. They are stored for
    // every format, although PNG and JPEG are decided by their ending.
    const bool steady = pending.size == status->size && pending.modifiedNs == status->modifiedNs;
    pending.size = status->size;
    pending.modifiedNs = status->modifiedNs;
    // Formats with an end marker are complete when it is there; others when two scans saw the same file.
    if (type == QLatin1String("public.png")) {
        // The explicit length is needed because the literal begins with zero bytes, where a plain
        // C string would end.
        static const QByteArray iend("\0\0\0\0IEND\xae\x42\x60\x82", 12);
        const auto tail = RegularFile::read(path, -12, 12);
        return tail && *tail == iend;
    }
    if (type == QLatin1String("public.jpeg")) {
        const auto tail = RegularFile::read(path, -2, 2);
        return tail && *tail == QByteArray("\xff\xd9", 2);
    }
    return steady;
}

void ScreenshotWatcher::scan()
{
    if (!m_isRunning)
        return;
    const QDir dir(m_folder);
    // Collected first and announced after the loop, since a listener may stop or restart the
    // watcher and so clear the sets being used here.
    QList<QUrl> found;
    bool waiting = false;
    for (const QString& name : listing()) {
        if (m_known.contains(name))
            continue;
        const QString path = dir.filePath(name);
        const auto type = imageType(name);
        // Only regular files are ever opened: links, FIFOs, sockets and devices are passed over unread.
        if (!type || !RegularFile::status(path)) {
            m_known.insert(name);
            m_pending.remove(name);
            continue;
        }
        Pending& pending = m_pending[name];
        // The count rises just for an incomplete file. With a limit of 3, scans one to three wait;
        // the fourth raises it to 4, and the file is given up.
        if (!looksComplete(path, *type, pending) && ++pending.scans <= maxSettleScans) {
            waiting = true;
            continue;
        }
        const bool finished = pending.scans <= maxSettleScans;
        // Marked as known whatever the detector says, so a file is judged once and a rejected or
        // abandoned one is not examined at every scan.
        m_known.insert(name);
        m_pending.remove(name);
        if (finished && m_detector.isScreenshot(path))
            found.append(QUrl::fromLocalFile(path));
    }
    // Names that vanished before they settled are forgotten.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (!QFileInfo::exists(dir.filePath(it.key())))
            it = m_pending.erase(it);
        else
            ++it;
    }
    // The last write may already have happened, so no further folder event can be relied on to
    // bring the next check.
    if (waiting)
        scheduleScan();
    for (const QUrl& url : found) {
        if (!m_isRunning)
            break;
        Q_EMIT screenshotFound(url);
    }
}

std::optional<ClipboardPayload> ScreenshotWatcher::payload(const QUrl& file)
{
    if (!file.isLocalFile())
        return std::nullopt;
    const QString path = file.toLocalFile();
    const auto status = RegularFile::status(path);
    if (!status || status->size > maxFileBytes)
        return std::nullopt;
    // The limit is passed again because the file may have grown since its size was checked.
    const auto bytes = RegularFile::readAll(path, maxFileBytes);
    if (!bytes)
        return std::nullopt;
    const auto type = UniformType::fromFilenameExtension(QFileInfo(path).suffix());
    if (!type)
        return std::nullopt;
    // One item in two forms: the image bytes under the type of the file's suffix, and the file's
    // address.
    ClipboardPayload::Item item { Representation { type->identifier(), *bytes },
        Representation { QStringLiteral("public.file-url"), QUrl::fromLocalFile(path).toEncoded() } };
    return ClipboardPayload({ item });
}

QString ScreenshotWatcher::suggestedFolder()
{
    // The desktop folder as the user's XDG folder list names it, when it is there; many homes have none.
    for (const auto location :
        { QStandardPaths::DesktopLocation, QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation }) {
        const QString folder = QStandardPaths::writableLocation(location);
        // The home folder itself is passed over, so a desktop entry pointing there falls through
        // to pictures, then documents. Home is returned when none of them qualifies.
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && QDir::cleanPath(folder) != QDir::homePath())
            return QDir::cleanPath(folder);
    }
    return QDir::homePath();
}

// The future holds none both when no folder was chosen and when no bookmark could be made, so a
// caller cannot tell the two apart.
QFuture<std::optional<QByteArray>> ScreenshotWatcher::chooseFolder(FolderChooser& chooser, FolderBookmark& bookmarks)
{
    // The bookmark is made as the answer comes, by the bookmark service alone, which outlives every chooser.
    return chooser
        .chooseFolder(suggestedFolder(), QStringLiteral("Use Folder"), PlatformTexts::screenshotFolderMessage())
        .then(QtFuture::Launch::Sync,
            [&bookmarks](const std::optional<QString>& path) { return path ? bookmarks.make(*path) : std::nullopt; });
}

} // namespace velmo
