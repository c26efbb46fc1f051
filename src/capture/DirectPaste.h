#pragma once

#include "platform/FrontApplication.h"
#include "platform/Scheduler.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class AccessibilityTrust;
class ApplicationInfo;
class KeyPoster;

// Puts a paste into another application: waits until it is in front, then posts Ctrl+V with the key that
// types "v" in the current layout. Also tells which applications take only one file per paste. GUI thread.
class DirectPaste : public QObject {
    Q_OBJECT
public:
    using Allowed = std::function<bool()>;

    static constexpr Scheduler::Duration retryInterval { 25 };
    // The highest attempt number that may still wait (so at most 40 waits).
    static constexpr int lastWaitingAttempt = 39;

    DirectPaste(Scheduler& scheduler, FrontApplication& front, AccessibilityTrust& trust, KeyPoster& poster,
        ApplicationInfo& info, QObject* parent = nullptr);

    // Waits (in steps of retryInterval) for `target` to be in front, settles, tests again and posts Ctrl+V.
    // The answer is true once the keystroke was posted; false when `allowed` answers false, trust is missing,
    // the target quit or never came to the front, or the keystroke could not be posted. Without a target, posts
    // at once (after `settle`). A caller that cancels the answer calls the paste off: `allowed` is not asked
    // again. The answer ends cancelled when the paster goes first.
    QFuture<bool> paste(
        std::optional<RunningApplication> target, int attempt, Scheduler::Duration settle, Allowed allowed);

    // The key code that types "v" in the current layout; read anew on every call.
    quint32 pasteKeyCode();

    // True when the application takes only one file per paste (browsers, by identifier or installation).
    bool takesOneFilePerPaste(const std::optional<RunningApplication>& app);
    static bool isBrowser(const QString& identifier);
    // True when the executable's folder holds a Chromium resource pack; kept per folder for the process's life.
    bool isChromium(const QString& installationFolder);
    static bool isFirefoxFamily(const QString& installationFolder);

    // Where the program would open the system's settings pane: asks for trust the in-app way.
    void openSettings();

private:
    void tryPaste(std::optional<RunningApplication> target, int attempt, Scheduler::Duration settle, Allowed allowed,
        std::shared_ptr<QPromise<bool>> answer);

    Scheduler& m_scheduler;
    FrontApplication& m_front;
    AccessibilityTrust& m_trust;
    KeyPoster& m_poster;
    ApplicationInfo& m_info;
    QHash<QString, bool> m_chromiumFolders;
};

} // namespace velmo
