#pragma once

#include "model/CapturePolicy.h"
#include "model/ClipboardPayload.h"
#include "platform/FolderWatcher.h"
#include "platform/Scheduler.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace velmo {

class FolderBookmark;
class FolderChooser;
class ScreenshotDetector;

// Watches the folder the user chose for screenshots and reports each new screenshot saved in it once,
// after the folder has been quiet for a moment; also builds the payload of a screenshot file. GUI thread.
class ScreenshotWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr Scheduler::Duration settleTime { 600 };
    static constexpr qint64 maxFileBytes = CapturePolicy::maxPayloadBytes;
    // Scans a file that is still being written may wait for before it is passed over.
    static constexpr int maxSettleScans = 20;

    ScreenshotWatcher(FolderWatcher& watcher, FolderBookmark& bookmarks, ScreenshotDetector& detector,
        Scheduler& scheduler, QObject* parent = nullptr);
    ~ScreenshotWatcher() override;

    // Watches the bookmarked folder; false (and idle) when it cannot be found or watched.
    bool start(const QByteArray& bookmark);
    // Ends any watch; safe when idle.
    void stop();
    bool isRunning() const { return m_isRunning; }
    // The folder being watched now.
    std::optional<QString> folder() const;

    static QString folderLostMessage();
    // The payload of a screenshot file: its bytes under the type of its extension, then its file URL;
    // none for a file over 16 MiB, one that is not a regular file or cannot be read, or an unknown type.
    static std::optional<ClipboardPayload> payload(const QUrl& file);
    // The folder to suggest, one that exists: the user's desktop folder, else Pictures, else Documents, else
    // the home folder.
    static QString suggestedFolder();
    // Lets the user pick the folder and answers with a bookmark for it; none when the user cancelled or no
    // bookmark could be made (cancelled when the chooser went unanswered). `bookmarks` outlives the chooser.
    static QFuture<std::optional<QByteArray>> chooseFolder(FolderChooser& chooser, FolderBookmark& bookmarks);

Q_SIGNALS:
    // The file URL of a new screenshot.
    void screenshotFound(const QUrl& file);
    // A fresh bookmark: the folder was found moved or replaced.
    void bookmarkRenewed(const QByteArray& bookmark);
    // folderLostMessage(): the watched folder disappeared for good; the watcher is now idle.
    void status(const QString& message);

private:
    struct Pending {
        qint64 size = -1;
        qint64 modifiedNs = 0;
        int scans = 0;
    };

    bool watchFolder(const QString& path);
    void handle(bool folderGone);
    void renew(const QString& path);
    void scheduleScan();
    void scan();
    void recover();
    QStringList listing() const;
    bool looksComplete(const QString& path, const QString& type, Pending& pending);

    FolderWatcher& m_watcher;
    FolderBookmark& m_bookmarks;
    ScreenshotDetector& m_detector;
    Scheduler& m_scheduler;

    QByteArray m_bookmark;
    QString m_folder;
    QSet<QString> m_known; // names of entries already seen
    QHash<QString, Pending> m_pending; // new image files that still looked unfinished
    Scheduler::TaskId m_scanWork = 0;
    Scheduler::TaskId m_renewWork = 0;
    bool m_lost = false;
    bool m_isRunning = false;
};

} // namespace velmo
