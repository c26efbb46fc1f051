#pragma once

#include "capture/ScreenshotWatcher.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace velmo {

// What the application shell does with the screenshot watcher: owns it for the process's life, starts and
// stops it from the settings, stores renewed bookmarks and takes each new screenshot into the history.
// Implemented by the shell; GUI thread.
class ScreenshotOwner {
public:
    // The source a screenshot is stored under in the history.
    static QString sourceName() { return QStringLiteral("Screenshot"); }
    static QString sourceID() { return QStringLiteral("com.apple.screenshot.launcher"); }
    // Shown when start() answers false (and told by the watcher when its folder disappears for good).
    static QString cannotWatchMessage() { return ScreenshotWatcher::folderLostMessage(); }

    virtual ~ScreenshotOwner() = default;

    // The one watcher, made idle with the shell.
    virtual ScreenshotWatcher& screenshots() = 0;
    // When "screenshots" or "screenshotFolder" change (and at launch), outside the demonstration build:
    // stops the watcher when screenshots are off or no bookmark is stored, else starts it with the stored
    // bookmark and, when that fails, sets the model's status line to cannotWatchMessage().
    virtual void observeScreenshotSettings() = 0;
    // bookmarkRenewed: stores the bookmark under "screenshotFolder".
    virtual void storeRenewedBookmark(const QByteArray& bookmark) = 0;
    // screenshotFound: builds ScreenshotWatcher::payload(); when there is one, counts a pending capture and has
    // the model store it under sourceName() and sourceID() without announcing a copy.
    virtual void captureScreenshot(const QUrl& file) = 0;
};

} // namespace velmo
