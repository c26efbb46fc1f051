/*
 * Posts the paste keystroke once the target application is in front, and judges which applications
 * accept one file per paste. A paste is a chain of short steps: each step tests every condition
 * again, then either ends the promise or schedules the next step with its state passed along as
 * arguments, so no paste state lives in the object. The browser test goes from cheap identifier
 * checks to looking into the installation folder, and only the Chromium answer is remembered.
 */
#include "capture/DirectPaste.h"

#include "platform/AccessibilityTrust.h"
#include "platform/ApplicationInfo.h"
#include "platform/KeyPoster.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace velmo {

Q_LOGGING_CATEGORY(lcDirectPaste, "app.velmo.paste.direct")

namespace {
    // Browser identifiers: the given ones and the Linux desktop IDs of the same browsers.
    const QStringList& browserIdentifiers()
    {
        // Compared as whole strings without regard to case, so variants such as "firefox-esr" need
        // their own entry.
        static const QStringList ids {
            QStringLiteral("com.apple.Safari"),
            QStringLiteral("com.apple.SafariTechnologyPreview"),
            QStringLiteral("com.kagi.kagimacOS"),
            QStringLiteral("org.mozilla.firefox"),
            QStringLiteral("org.mozilla.nightly"),
            QStringLiteral("app.zen-browser.zen"),
            QStringLiteral("firefox"),
            QStringLiteral("firefox-esr"),
            QStringLiteral("firefox-nightly"),
            QStringLiteral("firefox_firefox"),
            QStringLiteral("app.zen_browser.zen"),
            QStringLiteral("zen"),
            QStringLiteral("zen-browser"),
        };
        return ids;
    }
    // Used as a prefix: whatever follows it in the identifier does not matter.
    const QString webAppPrefix = QStringLiteral("com.apple.Safari.WebApp");
} // namespace

DirectPaste::DirectPaste(Scheduler& scheduler, FrontApplication& front, AccessibilityTrust& trust, KeyPoster& poster,
    ApplicationInfo& info, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_front(front)
    , m_trust(trust)
    , m_poster(poster)
    , m_info(info)
{
}

// The first step runs before this returns, so with the target already in front and no settle time
// the future is already finished. A higher starting `attempt` shortens the wait: 39 leaves one
// retry, 0 leaves forty.
QFuture<bool> DirectPaste::paste(
    std::optional<RunningApplication> target, int attempt, Scheduler::Duration settle, Allowed allowed)
{
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    QFuture<bool> future = answer->future();
    tryPaste(std::move(target), attempt, settle, std::move(allowed), std::move(answer));
    return future;
}

void DirectPaste::tryPaste(std::optional<RunningApplication> target, int attempt, Scheduler::Duration settle,
    Allowed allowed, std::shared_ptr<QPromise<bool>> answer)
{
    // A cancelled future finishes without a result, so the caller must not expect false here.
    if (answer->isCanceled()) {
        answer->finish(); // called off by the caller
        return;
    }
    // Captures the local pointer by reference and is therefore for use within this call only;
    // `again` copies the pointer because it outlives the call.
    auto end = [&answer](bool posted) {
        answer->addResult(posted);
        answer->finish();
    };
    auto fail = [&end] { end(false); };
    // Asked on every step, because permission or trust can go away during the wait. An empty
    // `allowed` sets no condition.
    if ((allowed && !allowed()) || !m_trust.isTrusted())
        return fail();

    // The scheduled step holds the promise. If it is dropped together with this object, the last
    // copy goes and QPromise's destructor cancels and finishes the future.
    auto again
        = [this, target, allowed, answer](Scheduler::Duration delay, int nextAttempt, Scheduler::Duration nextSettle) {
              m_scheduler.after(delay, this, [this, target, nextAttempt, nextSettle, allowed, answer] {
                  tryPaste(target, nextAttempt, nextSettle, allowed, answer);
              });
          };

    if (target) {
        const std::optional<RunningApplication> front = m_front.frontmost();
        if (!front || front->pid != target->pid) {
            // Attempts 0 to 39 may wait, attempt 40 fails; a target that has quit fails at once
            // instead of using up the waits.
            if (attempt > lastWaitingAttempt || !m_front.isRunning(*target))
                return fail();
            return again(retryInterval, attempt + 1, settle);
        }
    }
    // Settling passes zero on, so it happens once, and the next step checks permission, trust and
    // the front application again before the key is posted.
    if (settle > Scheduler::Duration::zero())
        return again(settle, attempt, Scheduler::Duration::zero());

    // A keystroke that could not be made or posted is a failed paste, never a reported one.
    if (!m_poster.postPaste()) {
        qCWarning(lcDirectPaste, "paste keystroke could not be posted");
        return fail();
    }
    end(true);
}

quint32 DirectPaste::pasteKeyCode() { return m_poster.pasteKeyCode(); }

bool DirectPaste::takesOneFilePerPaste(const std::optional<RunningApplication>& app)
{
    if (!app)
        return false;
    if (isBrowser(app->identifier))
        return true;
    if (app->identifier.startsWith(webAppPrefix, Qt::CaseInsensitive))
        return true;
    // Without a real process there is no executable to look up, and the identifier alone has
    // already said no.
    if (app->pid <= 0)
        return false;
    const std::optional<QString> executable = m_info.executablePath(app->pid);
    if (!executable || executable->isEmpty())
        return false;
    const QString folder = QFileInfo(*executable).absolutePath();
    return isFirefoxFamily(folder) || isChromium(folder);
}

bool DirectPaste::isBrowser(const QString& identifier)
{
    return browserIdentifiers().contains(identifier, Qt::CaseInsensitive);
}

bool DirectPaste::isFirefoxFamily(const QString& installationFolder)
{
    return QFileInfo(QDir(installationFolder).filePath(QStringLiteral("libxul.so"))).isFile();
}

bool DirectPaste::isChromium(const QString& installationFolder)
{
    // Both answers are kept, so a pack added to a folder later goes unnoticed until restart. A
    // name such as "chrome_100_percent.pak" matches the pattern below.
    auto cached = m_chromiumFolders.constFind(installationFolder);
    if (cached != m_chromiumFolders.constEnd())
        return cached.value();
    // A folder that cannot be listed lists as empty, so the answer is false rather than an error.
    const QStringList packs
        = QDir(installationFolder).entryList({ QStringLiteral("*_100_percent.pak") }, QDir::Files | QDir::Hidden);
    const bool chromium = !packs.isEmpty();
    m_chromiumFolders.insert(installationFolder, chromium);
    return chromium;
}

void DirectPaste::openSettings() { m_trust.requestTrust(); }

} // namespace velmo
